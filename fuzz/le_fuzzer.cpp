// Alvo do libFuzzer: um arquivo de dados de conteúdo qualquer é lido com le
// até não haver registro; cada registro é impresso e regravado. Confere que
// cada registro veio de tamanho() bytes inteiros do arquivo, que salva grava de
// volta exatamente esses bytes e que imprime mostra, campo a campo, na ordem
// em que o bloco os mostra, o valor que os bytes dele dizem: cada texto só
// até o primeiro byte zero ou até o fim do campo, cada inteiro em decimal,
// cada número real finito como "%4.2f" o escreve. Os campos, os seus tipos e
// larguras vêm da tabela campos; os rótulos e a ordem em que o bloco os
// mostra, de blocos de um registro zerado.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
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

// O registro lido de tamanho() bytes.
std::unique_ptr<Funcionario> registro_de(const std::vector<std::uint8_t>& bytes) {
    std::FILE* arquivo = std::tmpfile();
    exige(arquivo != nullptr);
    exige(std::fwrite(bytes.data(), 1, bytes.size(), arquivo) == bytes.size());
    std::rewind(arquivo);
    auto registro = le(arquivo);
    std::fclose(arquivo);
    exige(registro != nullptr);
    return registro;
}

// As linhas do bloco entre as duas fileiras de asteriscos.
std::vector<std::string> linhas_do_bloco(const std::vector<std::uint8_t>& bytes) {
    const std::string texto = impresso(*registro_de(bytes));
    std::vector<std::string> linhas;
    std::size_t inicio = texto.find('\n');
    for (std::size_t fim = inicio; fim != std::string::npos; inicio = fim) {
        fim = texto.find('\n', inicio + 1);
        if (fim != std::string::npos) {
            linhas.push_back(texto.substr(inicio + 1, fim - inicio - 1));
        }
    }
    return linhas;
}

// Um valor diferente de zero no campo, em bytes: um texto "A", um inteiro 1,
// um real 1.0.
void marca(const Campo& campo, std::uint8_t* bytes) {
    if (campo.tipo == Tipo::real) {
        bytes[campo.largura - 1] = 0x3F;
        bytes[campo.largura - 2] = campo.largura == 4 ? 0x80 : 0xF0;
    } else {
        bytes[0] = campo.tipo == Tipo::texto ? 'A' : 1;
    }
}

// Uma linha do bloco: o campo da tabela campos que ela mostra e o rótulo.
struct Linha {
    std::size_t campo;
    std::string rotulo;
};

// As linhas do bloco, na ordem em que ele as mostra, que não precisa ser a
// dos campos no arquivo: num registro zerado (textos vazios, números zero,
// nenhuma quebra de linha num valor), a linha de um campo é a única que
// muda quando só ele muda, e o rótulo é o que vem antes do valor.
std::vector<Linha> linhas_dos_campos() {
    const std::vector<std::uint8_t> zerado(static_cast<std::size_t>(tamanho()), 0);
    const std::vector<std::string> de_zero = linhas_do_bloco(zerado);
    exige(de_zero.size() == std::size(campos));
    std::vector<Linha> linhas(de_zero.size(), Linha{std::size(campos), ""});
    for (std::size_t k = 0; k < std::size(campos); ++k) {
        std::vector<std::uint8_t> marcado = zerado;
        marca(campos[k], marcado.data() + campos[k].inicio);
        const std::vector<std::string> de_marcado = linhas_do_bloco(marcado);
        exige(de_marcado.size() == de_zero.size());
        std::size_t mudadas = 0;
        for (std::size_t j = 0; j < de_zero.size(); ++j) {
            if (de_marcado[j] != de_zero[j]) {
                exige(linhas[j].campo == std::size(campos));
                linhas[j].campo = k;
                ++mudadas;
            }
        }
        exige(mudadas == 1);
    }
    for (std::size_t j = 0; j < linhas.size(); ++j) {
        const std::string valor =
            valor_de(campos[linhas[j].campo], zerado.data() + campos[linhas[j].campo].inicio);
        const std::string& linha = de_zero[j];
        exige(linha.size() >= valor.size() &&
              linha.compare(linha.size() - valor.size(), valor.size(), valor) == 0);
        linhas[j].rotulo = linha.substr(0, linha.size() - valor.size());
    }
    return linhas;
}

// O bloco do registro, lido dos bytes dados, é as duas fileiras de
// asteriscos com, entre elas, uma linha por campo: o rótulo e o valor.
void confere_impressao(const Funcionario& registro, const std::uint8_t* bytes) {
    static const std::vector<Linha> linhas = linhas_dos_campos();
    const std::string asteriscos(46, '*');
    std::string esperado = asteriscos;
    for (const Linha& linha : linhas) {
        esperado +=
            "\n" + linha.rotulo + valor_de(campos[linha.campo], bytes + campos[linha.campo].inicio);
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
