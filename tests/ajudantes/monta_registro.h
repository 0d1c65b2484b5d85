// Um registro para os testes e o bench, montado por `funcionario` sem nomear
// os seus parâmetros: cada um recebe o valor do seu tipo, o inteiro o
// código, o número real o salário e cada texto, na ordem dos campos de
// texto, o de `textos` (os que faltam, vazios; os que sobram, de um campo que
// não há mais, ficam de fora). Um campo que entra ou sai muda os parâmetros
// de `funcionario`, não quem chama monta_registro.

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
Parametro valor(decltype(Funcionario::codigo) codigo, decltype(Funcionario::salario) salario,
                const std::vector<std::string>& textos, std::size_t texto) {
    if constexpr (std::is_pointer_v<Parametro>) {
        return texto < textos.size() ? textos[texto].c_str() : "";
    } else if constexpr (std::is_floating_point_v<Parametro>) {
        return static_cast<Parametro>(salario);
    } else {
        return static_cast<Parametro>(codigo);
    }
}

// O parâmetro I recebe, se é um texto, o texto de número igual ao de
// parâmetros de texto antes dele.
template <typename... Parametros, std::size_t... I>
std::unique_ptr<Funcionario> chama(std::unique_ptr<Funcionario> (*construtor)(Parametros...),
                                   std::index_sequence<I...> /*ordem*/,
                                   decltype(Funcionario::codigo) codigo,
                                   decltype(Funcionario::salario) salario,
                                   const std::vector<std::string>& textos) {
    constexpr bool de_texto[] = {std::is_pointer_v<Parametros>...};
    return construtor(
        valor<Parametros>(codigo, salario, textos,
                          static_cast<std::size_t>(std::count(std::begin(de_texto),
                                                              std::begin(de_texto) + I, true)))...);
}

template <typename... Parametros>
std::unique_ptr<Funcionario> chama(std::unique_ptr<Funcionario> (*construtor)(Parametros...),
                                   decltype(Funcionario::codigo) codigo,
                                   decltype(Funcionario::salario) salario,
                                   const std::vector<std::string>& textos) {
    return chama(construtor, std::index_sequence_for<Parametros...>{}, codigo, salario, textos);
}

}  // namespace monta

inline std::unique_ptr<Funcionario> monta_registro(decltype(Funcionario::codigo) codigo,
                                                   decltype(Funcionario::salario) salario = 0,
                                                   const std::vector<std::string>& textos = {}) {
    return monta::chama(&funcionario, codigo, salario, textos);
}

#endif
