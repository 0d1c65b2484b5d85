#include "funcionario.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

namespace {

static_assert(campo::codigo.largura == 4 && campo::salario.largura == 8,
              "o código e o salário têm 4 e 8 bytes no arquivo");
constexpr std::size_t largura_registro = std::end(campos)[-1].fim();

using Imagem = std::array<unsigned char, largura_registro>;

// Os mesmos bits com outro tipo, como std::bit_cast do C++20.
template <typename Para, typename De>
Para mesmos_bits(const De& valor) {
    static_assert(sizeof(Para) == sizeof(De), "tipos de mesma largura");
    Para resultado;
    std::memcpy(&resultado, &valor, sizeof resultado);
    return resultado;
}

// A ordem dos bytes do arquivo vive só aqui: o menos significativo primeiro.
template <typename Inteiro>
void codifica_inteiro(Inteiro valor, unsigned char* bytes) {
    for (std::size_t i = 0; i < sizeof valor; ++i) {
        bytes[i] = static_cast<unsigned char>(valor >> (8 * i));
    }
}

template <typename Inteiro>
Inteiro decodifica_inteiro(const unsigned char* bytes) {
    Inteiro valor = 0;
    for (std::size_t i = 0; i < sizeof valor; ++i) {
        valor |= static_cast<Inteiro>(Inteiro{bytes[i]} << (8 * i));
    }
    return valor;
}

// O registro e sua imagem no arquivo, nos dois sentidos, campo a campo.
void codifica(const Funcionario& registro, Imagem& imagem) {
    codifica_inteiro(mesmos_bits<std::uint32_t>(registro.codigo), &imagem[campo::codigo.inicio]);
    std::memcpy(&imagem[campo::nome.inicio], registro.nome, sizeof registro.nome);
    std::memcpy(&imagem[campo::cpf.inicio], registro.cpf, sizeof registro.cpf);
    std::memcpy(&imagem[campo::data_nascimento.inicio], registro.data_nascimento,
                sizeof registro.data_nascimento);
    codifica_inteiro(mesmos_bits<std::uint64_t>(registro.salario), &imagem[campo::salario.inicio]);
}

void decodifica(const Imagem& imagem, Funcionario& registro) {
    registro.codigo =
        mesmos_bits<std::int32_t>(decodifica_inteiro<std::uint32_t>(&imagem[campo::codigo.inicio]));
    std::memcpy(registro.nome, &imagem[campo::nome.inicio], sizeof registro.nome);
    std::memcpy(registro.cpf, &imagem[campo::cpf.inicio], sizeof registro.cpf);
    std::memcpy(registro.data_nascimento, &imagem[campo::data_nascimento.inicio],
                sizeof registro.data_nascimento);
    registro.salario =
        mesmos_bits<double>(decodifica_inteiro<std::uint64_t>(&imagem[campo::salario.inicio]));
}

bool continuacao(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// Quantos bytes tem o caractere UTF-8 que começa com o byte dado; 0 se ele
// não começa um.
std::size_t bytes_do_caractere(char byte) {
    const auto valor = static_cast<unsigned char>(byte);
    if (valor >= 0xC2U && valor <= 0xDFU) {
        return 2;
    }
    if (valor >= 0xE0U && valor <= 0xEFU) {
        return 3;
    }
    return valor >= 0xF0U && valor <= 0xF4U ? 4 : 0;
}

// Quantos bytes do texto vão para um campo de largura bytes, terminador
// incluído: o texto todo, se cabe; senão, até o último caractere UTF-8
// inteiro que cabe. Um texto que não é UTF-8 onde é cortado fica com a
// largura menos um.
std::size_t corte(const char* texto, std::size_t largura) {
    const std::size_t cabem = largura - 1;
    const void* const zero = std::memchr(texto, '\0', largura);
    const std::size_t comprimento =
        zero == nullptr ? largura
                        : static_cast<std::size_t>(static_cast<const char*>(zero) - texto);
    if (comprimento <= cabem || !continuacao(texto[cabem])) {
        return std::min(comprimento, cabem);
    }
    // O byte que não coube continua um caractere: o começo dele está até
    // três bytes antes, e o caractere precisa estar inteiro no texto.
    std::size_t inicio = cabem;
    while (inicio > 0 && cabem - inicio < 3 && continuacao(texto[inicio])) {
        --inicio;
    }
    const std::size_t bytes = bytes_do_caractere(texto[inicio]);
    if (bytes == 0 || inicio + bytes <= cabem) {
        return cabem;
    }
    for (std::size_t i = inicio + 1; i < inicio + bytes; ++i) {
        if (!continuacao(texto[i])) {
            return cabem;
        }
    }
    return inicio;
}

// Um texto longo demais é cortado no campo, nunca transborda para o seguinte
// nem parte um caractere; o resto do campo, já zerado, fica como terminador.
template <std::size_t N>
void copia_texto(char (&campo)[N], const char* texto) {
    std::memcpy(campo, texto, corte(texto, N));
}

// Quantos bytes de texto o campo tem: até o byte zero, ou o campo todo,
// sem ler além dele, quando ele não tem byte zero.
template <std::size_t N>
std::size_t comprimento(const char (&campo)[N]) {
    const void* const zero = std::memchr(campo, '\0', N);
    return zero == nullptr ? N : static_cast<std::size_t>(static_cast<const char*>(zero) - campo);
}

// Um salário infinito ou NaN, escrito como a glibc o escreve, que é como
// "%4.2f" o escreve em toda parte menos no sinal do NaN.
const char* nao_finito(double salario) {
    if (std::isnan(salario)) {
        return std::signbit(salario) ? "-nan" : "nan";
    }
    return std::signbit(salario) ? "-inf" : "inf";
}

}  // namespace

std::unique_ptr<Funcionario> funcionario(std::int32_t codigo, const char* nome, const char* cpf,
                                         const char* data_nascimento, double salario) {
    auto registro = std::make_unique<Funcionario>();
    registro->codigo = codigo;
    copia_texto(registro->nome, nome);
    copia_texto(registro->cpf, cpf);
    copia_texto(registro->data_nascimento, data_nascimento);
    registro->salario = salario;
    return registro;
}

int tamanho() {
    return static_cast<int>(largura_registro);
}

void salva(const Funcionario& registro, std::FILE* arquivo) {
    Imagem imagem;
    codifica(registro, imagem);
    std::fwrite(imagem.data(), imagem.size(), 1, arquivo);
}

std::unique_ptr<Funcionario> le(std::FILE* arquivo) {
    Imagem imagem;
    if (std::fread(imagem.data(), imagem.size(), 1, arquivo) != 1) {
        return nullptr;
    }
    auto registro = std::make_unique<Funcionario>();
    decodifica(imagem, *registro);
    return registro;
}

std::string formata(const Funcionario& registro) {
    // O maior salário finito tem 309 algarismos antes da vírgula.
    char codigo[16];
    char salario[320];
    std::snprintf(codigo, sizeof codigo, "%" PRId32, registro.codigo);
    if (std::isfinite(registro.salario)) {
        std::snprintf(salario, sizeof salario, "%4.2f", registro.salario);
    } else {
        std::snprintf(salario, sizeof salario, "%4s", nao_finito(registro.salario));
    }
    const char* const asteriscos = "**********************************************";
    std::string bloco = asteriscos;
    bloco.append("\nFuncionario de código ").append(codigo);
    bloco.append("\nNome: ").append(registro.nome, comprimento(registro.nome));
    bloco.append("\nCPF: ").append(registro.cpf, comprimento(registro.cpf));
    bloco.append("\nData de Nascimento: ")
        .append(registro.data_nascimento, comprimento(registro.data_nascimento));
    bloco.append("\nSalário: ").append(salario);
    return bloco.append("\n").append(asteriscos);
}

void imprime(const Funcionario& registro, std::FILE* saida) {
    const std::string bloco = formata(registro);
    std::fwrite(bloco.data(), 1, bloco.size(), saida);
}
