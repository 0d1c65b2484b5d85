// Alvo do libFuzzer: um arquivo de dados de conteúdo qualquer é lido com le
// até não haver registro; cada registro é impresso e regravado. Confere que
// cada registro veio de tamanho() bytes inteiros do arquivo, que salva grava de
// volta exatamente esses bytes e que imprime mostra cada campo de texto só
// até o primeiro byte zero ou até o fim do campo, e um salário finito como
// "%4.2f" o escreve.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "funcionario.h"

namespace {

void exige(bool condicao) {
    if (!condicao) {
        std::abort();
    }
}

template <std::size_t N>
std::string texto_do_campo(const char (&campo)[N]) {
    const void* zero = std::memchr(campo, 0, N);
    const std::size_t largura =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - campo) : N;
    return std::string(campo, largura);
}

// O bloco impresso num fluxo próprio, do começo, e relido inteiro.
std::string impresso(const Funcionario& registro) {
    static std::FILE* const saida = std::tmpfile();
    exige(saida != nullptr);
    std::rewind(saida);
    imprime(registro, saida);
    const long tamanho_impresso = std::ftell(saida);
    exige(tamanho_impresso >= 0);
    std::rewind(saida);
    std::string texto(static_cast<std::size_t>(tamanho_impresso), '\0');
    exige(std::fread(texto.data(), 1, texto.size(), saida) == texto.size());
    return texto;
}

void confere_impressao(const Funcionario& registro) {
    const std::string asteriscos(46, '*');
    const std::string inicio =
        asteriscos + "\nFuncionario de código " + std::to_string(registro.codigo) +
        "\nNome: " + texto_do_campo(registro.nome) + "\nCPF: " + texto_do_campo(registro.cpf) +
        "\nData de Nascimento: " + texto_do_campo(registro.data_nascimento) + "\nSalário: ";
    const std::string fim = "\n" + asteriscos;
    const std::string texto = impresso(registro);
    exige(texto.size() > inicio.size() + fim.size());
    exige(texto.compare(0, inicio.size(), inicio) == 0);
    exige(texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0);
    // Um salário finito, como "%4.2f" o escreve.
    const auto salario = static_cast<double>(registro.salario);
    if (std::isfinite(salario)) {
        const int bytes = std::snprintf(nullptr, 0, "%4.2f", salario);
        exige(bytes > 0);
        std::string esperado(static_cast<std::size_t>(bytes) + 1, '\0');
        std::snprintf(esperado.data(), esperado.size(), "%4.2f", salario);
        esperado.pop_back();
        exige(texto.size() == inicio.size() + esperado.size() + fim.size());
        exige(texto.compare(inicio.size(), esperado.size(), esperado) == 0);
    }
}

std::FILE* arquivo_com(const std::uint8_t* dados, std::size_t tamanho_dados) {
    std::FILE* arquivo = std::tmpfile();
    exige(arquivo != nullptr);
    exige(tamanho_dados == 0 || std::fwrite(dados, 1, tamanho_dados, arquivo) == tamanho_dados);
    std::rewind(arquivo);
    return arquivo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho_dados) {
    const auto largura = static_cast<std::size_t>(tamanho());
    std::FILE* entrada = arquivo_com(dados, tamanho_dados);
    std::FILE* regravado = std::tmpfile();
    exige(regravado != nullptr);

    std::size_t registros = 0;
    while (auto registro = le(entrada)) {
        confere_impressao(*registro);
        salva(*registro, regravado);
        ++registros;
    }
    // Só registros inteiros: um resto menor que um registro não conta.
    exige(registros == tamanho_dados / largura);

    std::rewind(regravado);
    for (std::size_t i = 0; i < registros * largura; ++i) {
        exige(std::fgetc(regravado) == dados[i]);
    }
    exige(std::fgetc(regravado) == EOF);

    std::fclose(regravado);
    std::fclose(entrada);
    return 0;
}
