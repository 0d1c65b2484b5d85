#include "funcionario.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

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

// O inteiro sem sinal de N bytes, que leva os bits de um número de N bytes.
template <std::size_t N>
using Bits = std::conditional_t<
    N == 1, std::uint8_t,
    std::conditional_t<N == 2, std::uint16_t,
                       std::conditional_t<N == 4, std::uint32_t, std::uint64_t>>>;

// Um campo e os seus bytes, nos dois sentidos, pelo tipo do membro: um
// número (inteiro, com sinal ou sem, ou IEEE 754) pelos seus bits; um texto
// como está.
template <typename Numero>
void codifica_campo(const Numero& valor, unsigned char* bytes) {
    codifica_inteiro(mesmos_bits<Bits<sizeof(Numero)>>(valor), bytes);
}
template <std::size_t N>
void codifica_campo(const char (&texto)[N], unsigned char* bytes) {
    std::memcpy(bytes, texto, N);
}
template <typename Numero>
void decodifica_campo(const unsigned char* bytes, Numero& valor) {
    valor = mesmos_bits<Numero>(decodifica_inteiro<Bits<sizeof(Numero)>>(bytes));
}
template <std::size_t N>
void decodifica_campo(const unsigned char* bytes, char (&texto)[N]) {
    std::memcpy(texto, bytes, N);
}

// O registro e sua imagem no arquivo, nos dois sentidos, campo a campo.
void codifica(const Funcionario& registro, Imagem& imagem) {
    codifica_campo(registro.codigo, &imagem[campo::codigo.inicio]);
    codifica_campo(registro.nome, &imagem[campo::nome.inicio]);
    codifica_campo(registro.cpf, &imagem[campo::cpf.inicio]);
    codifica_campo(registro.data_nascimento, &imagem[campo::data_nascimento.inicio]);
    codifica_campo(registro.salario, &imagem[campo::salario.inicio]);
}

void decodifica(const Imagem& imagem, Funcionario& registro) {
    decodifica_campo(&imagem[campo::codigo.inicio], registro.codigo);
    decodifica_campo(&imagem[campo::nome.inicio], registro.nome);
    decodifica_campo(&imagem[campo::cpf.inicio], registro.cpf);
    decodifica_campo(&imagem[campo::data_nascimento.inicio], registro.data_nascimento);
    decodifica_campo(&imagem[campo::salario.inicio], registro.salario);
}

bool continuacao(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// Quantos bytes tem o caractere UTF-8 bem formado que começa em texto, dos
// disponiveis que há, pela Tabela 3-7 do Unicode (o segundo byte de cada
// primeiro byte tem a sua faixa: nem formas longas demais, nem substitutos,
// nem além de U+10FFFF); 0 se ali não começa um bem formado inteiro.
std::size_t caractere_bem_formado(const char* texto, std::size_t disponiveis) {
    struct Forma {
        unsigned char primeiro_de, primeiro_ate, segundo_de, segundo_ate;
        std::size_t bytes;
    };
    static constexpr Forma formas[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const auto byte = [texto](std::size_t i) { return static_cast<unsigned char>(texto[i]); };
    for (const Forma& forma : formas) {
        if (byte(0) < forma.primeiro_de || byte(0) > forma.primeiro_ate) {
            continue;
        }
        if (disponiveis < forma.bytes || byte(1) < forma.segundo_de ||
            byte(1) > forma.segundo_ate) {
            return 0;
        }
        for (std::size_t i = 2; i < forma.bytes; ++i) {
            if (!continuacao(texto[i])) {
                return 0;
            }
        }
        return forma.bytes;
    }
    return 0;
}

// Quantos bytes do texto vão para um campo de largura bytes, terminador
// incluído: o texto todo, se cabe; senão, até o último caractere UTF-8
// inteiro que cabe. Um texto que não é UTF-8 bem formado onde é cortado
// fica com a largura menos um.
std::size_t corte(const char* texto, std::size_t largura) {
    const std::size_t cabem = largura - 1;
    // Até três bytes além do campo, os de um caractere que começa nele; o
    // memchr para no byte zero, sem ler além do texto.
    const std::size_t olhados = largura + 3;
    const void* const zero = std::memchr(texto, '\0', olhados);
    const std::size_t do_texto =
        zero == nullptr ? olhados
                        : static_cast<std::size_t>(static_cast<const char*>(zero) - texto);
    if (do_texto <= cabem || !continuacao(texto[cabem])) {
        return std::min(do_texto, cabem);
    }
    // O byte que não coube continua um caractere: o começo dele está até
    // três bytes antes, e o caractere, bem formado, vai além do que cabe.
    std::size_t inicio = cabem;
    while (inicio > 0 && cabem - inicio < 3 && continuacao(texto[inicio])) {
        --inicio;
    }
    const std::size_t bytes = caractere_bem_formado(texto + inicio, do_texto - inicio);
    return bytes != 0 && inicio + bytes > cabem ? inicio : cabem;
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

// Quantos algarismos tem o maior valor finito do tipo, inteiro ou real.
template <typename Numero>
constexpr std::size_t algarismos() {
    return static_cast<std::size_t>(std::numeric_limits<Numero>::is_integer
                                        ? std::numeric_limits<Numero>::digits10 + 1
                                        : std::numeric_limits<Numero>::max_exponent10 + 1);
}

// Os números do bloco, cada um num buffer do tamanho do mais longo do seu
// tipo, que o compilador conta: o sinal e os algarismos do código; do
// salário, com "%4.2f", o sinal, os algarismos antes do ponto (os do maior
// finito, inteiro ou real), o ponto e duas casas. Mais o byte zero.
using Codigo = decltype(Funcionario::codigo);
using Salario = decltype(Funcionario::salario);
constexpr std::size_t texto_do_codigo = 1 + algarismos<Codigo>() + 1;
constexpr std::size_t texto_do_salario = 1 + algarismos<Salario>() + 1 + 2 + 1;

// Um salário infinito ou NaN, escrito como a glibc o escreve, que é como
// "%4.2f" o escreve em toda parte menos no sinal do NaN.
const char* nao_finito(Salario salario) {
    if (std::isnan(salario)) {
        return std::signbit(salario) ? "-nan" : "nan";
    }
    return std::signbit(salario) ? "-inf" : "inf";
}

}  // namespace

std::unique_ptr<Funcionario> funcionario(decltype(Funcionario::codigo) codigo, const char* nome,
                                         const char* cpf, const char* data_nascimento,
                                         decltype(Funcionario::salario) salario) {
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

Bloco formata(const Funcionario& registro) {
    Bloco bloco{};
    // Cada pedaço depois do anterior; o que não coubesse (nunca) ficaria de
    // fora, sem passar do bloco.
    const auto poe = [&bloco](const char* texto, std::size_t bytes) {
        const std::size_t cabem = std::min(bytes, sizeof bloco.texto - 1 - bloco.bytes);
        std::memcpy(bloco.texto + bloco.bytes, texto, cabem);
        bloco.bytes += cabem;
    };
    const auto poe_texto = [&poe](const char* texto) { poe(texto, std::strlen(texto)); };
    const char* const asteriscos = "**********************************************";
    poe_texto(asteriscos);
    poe_texto("\nFuncionario de código ");
    char codigo[texto_do_codigo];
    poe(codigo, static_cast<std::size_t>(
                    std::to_chars(codigo, codigo + sizeof codigo, registro.codigo).ptr - codigo));
    poe_texto("\nNome: ");
    poe(registro.nome, comprimento(registro.nome));
    poe_texto("\nCPF: ");
    poe(registro.cpf, comprimento(registro.cpf));
    poe_texto("\nData de Nascimento: ");
    poe(registro.data_nascimento, comprimento(registro.data_nascimento));
    poe_texto("\nSalário: ");
    char salario[texto_do_salario];
    if (std::isfinite(registro.salario)) {
        std::snprintf(salario, sizeof salario, "%4.2f", static_cast<double>(registro.salario));
    } else {
        std::snprintf(salario, sizeof salario, "%4s", nao_finito(registro.salario));
    }
    poe_texto(salario);
    poe_texto("\n");
    poe_texto(asteriscos);
    return bloco;
}

void imprime(const Funcionario& registro, std::FILE* saida) {
    const Bloco bloco = formata(registro);
    std::fwrite(bloco.texto, 1, bloco.bytes, saida);
}
