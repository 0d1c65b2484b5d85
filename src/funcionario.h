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
// gravando; posicionar o fluxo é tarefa de quem as chama.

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

// Novo registro, todo zerado antes de receber os campos. Os textos devem
// caber nos campos com o terminador (até 49, 14 e 10 bytes).
std::unique_ptr<Funcionario> funcionario(std::int32_t codigo, const char* nome, const char* cpf,
                                         const char* data_nascimento, double salario);

// Tamanho de um registro no arquivo: 88 bytes.
int tamanho();

// Grava o registro na posição atual, campo a campo; cada texto com sua
// largura inteira. Após a primeira escrita que falha, nada mais é escrito; a
// falha fica no indicador de erro do fluxo.
void salva(const Funcionario& funcionario, std::FILE* arquivo);

// Lê o registro na posição atual; nulo quando não restam 88 bytes inteiros
// (fim dos dados, registro parcial no fim do arquivo ou erro de leitura).
std::unique_ptr<Funcionario> le(std::FILE* arquivo);

// Escreve o registro na saída padrão como um bloco de linhas entre duas
// fileiras de asteriscos, sem quebra de linha depois da última.
void imprime(const Funcionario& funcionario);

#endif
