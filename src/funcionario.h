// Registro de funcionário de tamanho fixo e sua forma binária no arquivo.
//
// O arquivo de dados é uma sequência de registros de 88 bytes, sem cabeçalho
// nem separador; o registro k (contado de 0) começa no byte k * tamanho().
// Os números são gravados com o byte menos significativo primeiro, em
// qualquer máquina:
//
//   deslocamento  largura  campo            codificação
//   0             4        codigo           inteiro de 32 bits, complemento de 2
//   4             50       nome             texto, byte zero, zeros até o fim
//   54            15       cpf              como nome
//   69            11       data_nascimento  como nome
//   80            8        salario          IEEE 754 binary64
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

// Novo registro, todo zerado antes de receber os campos. Cada texto cabe no
// seu campo com o terminador (até 49, 14 e 10 bytes); um texto mais longo é
// cortado no último caractere UTF-8 inteiro que cabe (um texto que não é
// UTF-8 onde é cortado, nessa largura).
std::unique_ptr<Funcionario> funcionario(std::int32_t codigo, const char* nome, const char* cpf,
                                         const char* data_nascimento, double salario);

// Tamanho de um registro no arquivo: 88 bytes.
int tamanho();

// Grava os 88 bytes do registro na posição atual, que avança 88. Uma falha
// fica no indicador de erro do fluxo.
void salva(const Funcionario& registro, std::FILE* arquivo);

// Lê o registro na posição atual; nulo quando não restam 88 bytes inteiros
// (fim dos dados, um resto de 1 a 87 bytes no fim do arquivo, ou erro de
// leitura, que fica no indicador de erro do fluxo).
std::unique_ptr<Funcionario> le(std::FILE* arquivo);

// Escreve o registro como um bloco de linhas entre duas fileiras de
// asteriscos, sem quebra de linha depois da última, na saída padrão ou no
// fluxo dado. O texto é o mesmo em toda plataforma, também para um salário
// infinito ou NaN.
void imprime(const Funcionario& registro, std::FILE* saida = stdout);

#endif
