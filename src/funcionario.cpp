#include "funcionario.h"

#include <cinttypes>
#include <cstddef>
#include <cstring>

constexpr std::size_t largura_codigo = 4;
constexpr std::size_t largura_salario = 8;
constexpr std::size_t largura_registro = largura_codigo + sizeof(Funcionario::nome) +
                                         sizeof(Funcionario::cpf) +
                                         sizeof(Funcionario::data_nascimento) + largura_salario;
static_assert(largura_registro == 88, "o registro tem 88 bytes no arquivo");

// A ordem dos bytes do arquivo vive só aqui: o menos significativo primeiro.
static void codifica(std::uint64_t valor, unsigned char* bytes, std::size_t largura) {
    for (std::size_t i = 0; i < largura; ++i) {
        bytes[i] = static_cast<unsigned char>(valor >> (8 * i));
    }
}

static std::uint64_t decodifica(const unsigned char* bytes, std::size_t largura) {
    std::uint64_t valor = 0;
    for (std::size_t i = 0; i < largura; ++i) {
        valor |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return valor;
}

// Um texto longo demais é cortado no campo, nunca transborda para o seguinte;
// o último byte do campo, já zerado, fica como terminador.
template <std::size_t N>
static void copia_texto(char (&campo)[N], const char* texto) {
    std::strncpy(campo, texto, N - 1);
}

// Precisão para imprimir um campo de texto sem ler além dele, mesmo quando o
// campo não tem byte zero.
template <std::size_t N>
static int largura(const char (&campo)[N]) {
    return static_cast<int>(sizeof campo);
}

static bool escreve(const void* dados, std::size_t tamanho_item, std::size_t itens,
                    std::FILE* arquivo) {
    return std::fwrite(dados, tamanho_item, itens, arquivo) == itens;
}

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

void salva(const Funcionario& funcionario, std::FILE* arquivo) {
    unsigned char codigo[largura_codigo];
    codifica(static_cast<std::uint32_t>(funcionario.codigo), codigo, sizeof codigo);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &funcionario.salario, sizeof bits);
    unsigned char salario[largura_salario];
    codifica(bits, salario, sizeof salario);

    // Depois da primeira escrita que falha nada mais é escrito.
    if (escreve(codigo, sizeof codigo, 1, arquivo) &&
        escreve(funcionario.nome, 1, sizeof funcionario.nome, arquivo) &&
        escreve(funcionario.cpf, 1, sizeof funcionario.cpf, arquivo) &&
        escreve(funcionario.data_nascimento, 1, sizeof funcionario.data_nascimento, arquivo)) {
        escreve(salario, sizeof salario, 1, arquivo);
    }
}

std::unique_ptr<Funcionario> le(std::FILE* arquivo) {
    // Só um registro inteiro conta: um resto de 4 a 87 bytes no fim do
    // arquivo não é registro.
    unsigned char bytes[largura_registro];
    if (std::fread(bytes, sizeof bytes, 1, arquivo) != 1) {
        return nullptr;
    }
    auto lido = std::make_unique<Funcionario>();
    const unsigned char* campo = bytes;
    const auto sem_sinal = static_cast<std::uint32_t>(decodifica(campo, largura_codigo));
    std::memcpy(&lido->codigo, &sem_sinal, sizeof lido->codigo);
    campo += largura_codigo;
    std::memcpy(lido->nome, campo, sizeof lido->nome);
    campo += sizeof lido->nome;
    std::memcpy(lido->cpf, campo, sizeof lido->cpf);
    campo += sizeof lido->cpf;
    std::memcpy(lido->data_nascimento, campo, sizeof lido->data_nascimento);
    campo += sizeof lido->data_nascimento;
    const std::uint64_t bits = decodifica(campo, largura_salario);
    std::memcpy(&lido->salario, &bits, sizeof lido->salario);
    return lido;
}

void imprime(const Funcionario& funcionario) {
    std::fputs("**********************************************", stdout);
    std::printf("\nFuncionario de código %" PRId32, funcionario.codigo);
    std::printf("\nNome: %.*s", largura(funcionario.nome), funcionario.nome);
    std::printf("\nCPF: %.*s", largura(funcionario.cpf), funcionario.cpf);
    std::printf("\nData de Nascimento: %.*s", largura(funcionario.data_nascimento),
                funcionario.data_nascimento);
    std::printf("\nSalário: %4.2f", funcionario.salario);
    std::fputs("\n**********************************************", stdout);
}
