// Alvo do libFuzzer: um arquivo de dados de conteúdo qualquer é lido com le
// até não haver registro; cada registro é impresso e regravado. Confere que
// cada registro veio de tamanho() bytes inteiros do arquivo, que salva grava de
// volta exatamente esses bytes e que imprime mostra, campo a campo, na ordem
// da tabela campos do módulo do registro, o valor que os bytes dele dizem:
// cada texto só até o primeiro byte zero ou até o fim do campo, cada inteiro
// em decimal, cada número real finito como "%4.2f" o escreve. Os campos, os
// seus tipos e larguras vêm da tabela; os rótulos, do bloco de um registro
// zerado.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "funcionario.h"

namespace {

void exige(bool condicao) {
    if (!condicao) {
        std::abort();
    }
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

// O valor de um campo, dos seus bytes no arquivo, como o bloco o mostra: um
// texto até o primeiro byte zero (ou o campo todo); um inteiro em decimal;
// um número real finito como "%4.2f" o escreve, e um infinito ou NaN como
// "%4s" de inf, -inf, nan ou -nan.
std::string valor_de(const Campo& campo, const std::uint8_t* bytes) {
    if (campo.tipo == Tipo::texto) {
        const void* zero = std::memchr(bytes, 0, campo.largura);
        return std::string(reinterpret_cast<const char*>(bytes),
                           zero != nullptr ? static_cast<std::size_t>(
                                                 static_cast<const std::uint8_t*>(zero) - bytes)
                                           : campo.largura);
    }
    exige(campo.largura >= 1 && campo.largura <= 8);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < campo.largura; ++i) {
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    }
    char texto[400];
    if (campo.tipo == Tipo::natural) {
        std::snprintf(texto, sizeof texto, "%llu", static_cast<unsigned long long>(bits));
        return texto;
    }
    if (campo.tipo == Tipo::inteiro) {
        // O sinal do último byte estendido aos bytes de cima, e os bits
        // lidos como complemento de 2.
        const std::uint64_t sinal = std::uint64_t{1} << (8 * campo.largura - 1);
        if (campo.largura < 8 && (bits & sinal) != 0) {
            bits |= ~((sinal << 1U) - 1);
        }
        std::int64_t valor = 0;
        std::memcpy(&valor, &bits, sizeof valor);
        std::snprintf(texto, sizeof texto, "%lld", static_cast<long long>(valor));
        return texto;
    }
    double real = 0;
    if (campo.largura == 4) {
        float curto = 0;
        const auto bits32 = static_cast<std::uint32_t>(bits);
        std::memcpy(&curto, &bits32, sizeof curto);
        real = static_cast<double>(curto);
    } else {
        std::memcpy(&real, &bits, sizeof real);
    }
    if (std::isfinite(real)) {
        std::snprintf(texto, sizeof texto, "%4.2f", real);
    } else {
        std::snprintf(texto, sizeof texto, "%4s",
                      std::isnan(real) ? (std::signbit(real) ? "-nan" : "nan")
                                       : (std::signbit(real) ? "-inf" : "inf"));
    }
    return texto;
}

// Os rótulos dos campos, na ordem de campos, do bloco de um registro zerado
// (textos vazios, números zero, nenhuma quebra de linha num valor): cada
// linha entre as fileiras de asteriscos é um campo, o rótulo e o valor.
std::vector<std::string> rotulos() {
    const std::vector<std::uint8_t> zerado(static_cast<std::size_t>(tamanho()), 0);
    std::FILE* arquivo = std::tmpfile();
    exige(arquivo != nullptr);
    exige(std::fwrite(zerado.data(), 1, zerado.size(), arquivo) == zerado.size());
    std::rewind(arquivo);
    const auto registro = le(arquivo);
    std::fclose(arquivo);
    exige(registro != nullptr);
    const std::string texto = impresso(*registro);
    std::vector<std::string> lidos;
    std::size_t inicio = texto.find('\n');
    for (const Campo& campo : campos) {
        exige(inicio != std::string::npos);
        const std::size_t fim = texto.find('\n', inicio + 1);
        exige(fim != std::string::npos);
        const std::string linha = texto.substr(inicio + 1, fim - inicio - 1);
        const std::string valor = valor_de(campo, zerado.data() + campo.inicio);
        exige(linha.size() >= valor.size() &&
              linha.compare(linha.size() - valor.size(), valor.size(), valor) == 0);
        lidos.push_back(linha.substr(0, linha.size() - valor.size()));
        inicio = fim;
    }
    return lidos;
}

// O bloco do registro, lido dos bytes dados, é as duas fileiras de
// asteriscos com, entre elas, uma linha por campo: o rótulo e o valor.
void confere_impressao(const Funcionario& registro, const std::uint8_t* bytes) {
    static const std::vector<std::string> de_cada_campo = rotulos();
    const std::string asteriscos(46, '*');
    std::string esperado = asteriscos;
    for (std::size_t i = 0; i < std::size(campos); ++i) {
        esperado += "\n" + de_cada_campo[i] + valor_de(campos[i], bytes + campos[i].inicio);
    }
    esperado += "\n" + asteriscos;
    exige(impresso(registro) == esperado);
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
        confere_impressao(*registro, dados + registros * largura);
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
