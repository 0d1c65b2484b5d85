// Um registro para os testes e o bench, montado por `funcionario` sem nomear
// os seus parâmetros: cada texto, na ordem dos campos de texto, recebe o de
// `textos` (os que faltam, vazios; os que sobram, de um campo que não há
// mais, ficam de fora), e todo outro parâmetro o valor zero do seu tipo.
// Depois o código e o salário, pelo nome dos membros: um segundo inteiro ou
// real do registro fica com zero, nunca com o valor de outro campo. Um campo
// que entra ou sai muda os parâmetros de `funcionario`, não quem chama
// monta_registro.

#ifndef MONTA_REGISTRO_H
#define MONTA_REGISTRO_H

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "funcionario.h"

namespace monta {

template <typename Parametro>
Parametro valor(const std::vector<std::string>& textos, std::size_t texto) {
    if constexpr (std::is_pointer_v<Parametro>) {
        return texto < textos.size() ? textos[texto].c_str() : "";
    } else {
        return Parametro{};
    }
}

// O parâmetro I recebe, se é um texto, o texto de número igual ao de
// parâmetros de texto antes dele.
template <typename... Parametros, std::size_t... I>
std::unique_ptr<Funcionario> chama(std::unique_ptr<Funcionario> (*construtor)(Parametros...),
                                   std::index_sequence<I...> /*ordem*/,
                                   const std::vector<std::string>& textos) {
    constexpr bool de_texto[] = {std::is_pointer_v<Parametros>...};
    return construtor(
        valor<Parametros>(textos, static_cast<std::size_t>(std::count(
                                      std::begin(de_texto), std::begin(de_texto) + I, true)))...);
}

template <typename... Parametros>
std::unique_ptr<Funcionario> chama(std::unique_ptr<Funcionario> (*construtor)(Parametros...),
                                   const std::vector<std::string>& textos) {
    return chama(construtor, std::index_sequence_for<Parametros...>{}, textos);
}

}  // namespace monta

inline std::unique_ptr<Funcionario> monta_registro(decltype(Funcionario::codigo) codigo,
                                                   decltype(Funcionario::salario) salario = 0,
                                                   const std::vector<std::string>& textos = {}) {
    auto registro = monta::chama(&funcionario, textos);
    registro->codigo = codigo;
    registro->salario = salario;
    return registro;
}

#endif
