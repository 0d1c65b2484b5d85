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

static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8,
              "o salário é gravado como IEEE 754 binary64");

struct Funcionario {
    std::int32_t codigo;
    char nome[50];
    char cpf[15];
    char data_nascimento[11];
    double salario;
};

// Um campo no arquivo: o nome, o byte do registro onde começa e quantos
// bytes tem.
struct Campo {
    const char* nome;
    std::size_t inicio;
    std::size_t largura;
    constexpr std::size_t fim() const { return inicio + largura; }
};

// O formato do arquivo: cada campo com a largura do seu membro, logo depois
// do anterior. A codificação e tamanho() vêm daqui, e um teste confere esta
// tabela com a descrição do formato, formato/funcionario.ksy.
namespace campo {
inline constexpr Campo codigo{"codigo", 0, sizeof(Funcionario::codigo)};
inline constexpr Campo nome{"nome", codigo.fim(), sizeof(Funcionario::nome)};
inline constexpr Campo cpf{"cpf", nome.fim(), sizeof(Funcionario::cpf)};
inline constexpr Campo data_nascimento{"data_nascimento", cpf.fim(),
                                       sizeof(Funcionario::data_nascimento)};
inline constexpr Campo salario{"salario", data_nascimento.fim(), sizeof(Funcionario::salario)};
}  // namespace campo
inline constexpr Campo campos[] = {campo::codigo, campo::nome, campo::cpf, campo::data_nascimento,
                                   campo::salario};

// Novo registro, todo zerado antes de receber os campos. Cada texto cabe no
// seu campo com o terminador (até um byte a menos que o campo); um texto mais
// longo é cortado no último caractere UTF-8 inteiro que cabe (um texto que
// não é UTF-8 bem formado onde é cortado, pela Tabela 3-7 do Unicode, nessa
// largura).
std::unique_ptr<Funcionario> funcionario(std::int32_t codigo, const char* nome, const char* cpf,
                                         const char* data_nascimento, double salario);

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

// Escreve o bloco de formata, byte a byte, na saída padrão ou no fluxo dado.
void imprime(const Funcionario& registro, std::FILE* saida = stdout);

#endif
