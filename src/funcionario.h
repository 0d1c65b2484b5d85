// Registro de funcionário de tamanho fixo e sua forma binária no arquivo.
//
// O arquivo de dados é uma sequência de registros de tamanho() bytes, sem
// cabeçalho nem separador; o registro k (contado de 0) começa no byte
// k * tamanho(). Os campos vão um logo depois do outro, na ordem de
// `campos` (abaixo); os números são gravados com o byte menos significativo
// primeiro, em qualquer máquina, e cada texto é seguido de um byte zero e
// de zeros até o fim do campo.
//
// As operações trabalham na posição atual do fluxo e só a movem lendo ou
// gravando; posicionar o fluxo é tarefa de quem as chama. O arquivo inteiro,
// em sequência, do começo até o fim dos dados:
//
//   std::rewind(arquivo);
//   while (const auto registro = le(arquivo)) {
//       imprime(*registro);
//   }
//
// E o registro k, diretamente: std::fseek(arquivo, k * tamanho(), SEEK_SET)
// e então le ou salva.

#ifndef FUNCIONARIO_H
#define FUNCIONARIO_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <type_traits>

struct Funcionario {
    std::int32_t codigo;
    char nome[50];
    char cpf[15];
    char data_nascimento[11];
    double salario;
};

// O que um campo guarda, pelo tipo do seu membro: um inteiro com ou sem
// sinal (de 1, 2, 4 ou 8 bytes, em complemento de 2), um número IEEE 754
// (binary32 ou binary64) ou um texto (um vetor de char).
enum class Tipo { inteiro, natural, real, texto };

// Um campo no arquivo: o nome, o byte do registro onde começa, quantos
// bytes tem e o que guarda.
struct Campo {
    const char* nome;
    std::size_t inicio;
    std::size_t largura;
    Tipo tipo;
    constexpr std::size_t fim() const { return inicio + largura; }
};

// O campo de um membro do tipo Membro, que começa em inicio.
template <typename Membro>
constexpr Campo campo_de(const char* nome, std::size_t inicio) {
    static_assert(std::is_array_v<Membro> || std::is_arithmetic_v<Membro>,
                  "um campo é um número ou um texto");
    static_assert(!std::is_same_v<std::remove_cv_t<Membro>, bool>,
                  "um campo não é bool: o bloco não sabe escrevê-lo; use std::uint8_t");
    Tipo tipo = Tipo::texto;
    if constexpr (std::is_floating_point_v<Membro>) {
        static_assert(
            std::numeric_limits<Membro>::is_iec559 && (sizeof(Membro) == 4 || sizeof(Membro) == 8),
            "um número real é gravado como IEEE 754 binary32 ou binary64");
        tipo = Tipo::real;
    } else if constexpr (std::is_integral_v<Membro>) {
        constexpr bool com_sinal = std::is_signed<Membro>::value;
        tipo = com_sinal ? Tipo::inteiro : Tipo::natural;
    }
    return {nome, inicio, sizeof(Membro), tipo};
}

// O formato do arquivo: cada campo com a largura e o tipo do seu membro, logo
// depois do anterior. A codificação e tamanho() vêm daqui, e um teste confere
// esta tabela com a descrição do formato, formato/funcionario.ksy.
namespace campo {
inline constexpr Campo codigo = campo_de<decltype(Funcionario::codigo)>("codigo", 0);
inline constexpr Campo nome = campo_de<decltype(Funcionario::nome)>("nome", codigo.fim());
inline constexpr Campo cpf = campo_de<decltype(Funcionario::cpf)>("cpf", nome.fim());
inline constexpr Campo data_nascimento =
    campo_de<decltype(Funcionario::data_nascimento)>("data_nascimento", cpf.fim());
inline constexpr Campo salario =
    campo_de<decltype(Funcionario::salario)>("salario", data_nascimento.fim());
}  // namespace campo
inline constexpr Campo campos[] = {campo::codigo, campo::nome, campo::cpf, campo::data_nascimento,
                                   campo::salario};

// Novo registro, todo zerado antes de receber os campos. Cada texto cabe no
// seu campo com o terminador (até um byte a menos que o campo); um texto mais
// longo é cortado no último caractere UTF-8 inteiro que cabe (um texto que
// não é UTF-8 bem formado onde é cortado, pela Tabela 3-7 do Unicode, nessa
// largura).
std::unique_ptr<Funcionario> funcionario(decltype(Funcionario::codigo) codigo, const char* nome,
                                         const char* cpf, const char* data_nascimento,
                                         decltype(Funcionario::salario) salario);

// Tamanho de um registro no arquivo, em bytes: onde termina o último campo.
int tamanho();

// Grava os tamanho() bytes do registro na posição atual, que avança outro
// tanto. Uma falha fica no indicador de erro do fluxo.
void salva(const Funcionario& registro, std::FILE* arquivo);

// Lê o registro na posição atual; nulo quando não restam tamanho() bytes
// inteiros (fim dos dados, um pedaço de registro no fim do arquivo, ou erro de
// leitura, que fica no indicador de erro do fluxo).
std::unique_ptr<Funcionario> le(std::FILE* arquivo);

// O texto de um registro mostrado: os rótulos, os números e os campos de
// texto, que não passam de tamanho() bytes, cabem com folga.
struct Bloco {
    char texto[512 + sizeof(Funcionario)];
    std::size_t bytes;  // sem o byte zero do fim
};

// O registro como um bloco de linhas entre duas fileiras de asteriscos, sem
// quebra de linha depois da última, em UTF-8 e terminado por um byte zero.
// O texto é o mesmo em toda plataforma, também para um salário infinito ou
// NaN.
Bloco formata(const Funcionario& registro);

// Escreve o bloco de formata, numa escrita só, na saída padrão ou no fluxo
// dado.
void imprime(const Funcionario& registro, std::FILE* saida = stdout);

#endif
