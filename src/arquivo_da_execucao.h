// O arquivo de dados da execução: aberto, cortado e fechado na ordem certa,
// ou a execução termina com a mensagem da falha.

#ifndef ARQUIVO_DA_EXECUCAO_H
#define ARQUIVO_DA_EXECUCAO_H

#include <cstdio>

// O arquivo de dados aberto e vazio, ou termina com a mensagem da abertura.
std::FILE* abre_ou_termina(const char* nome);

// Uma gravação no arquivo de dados falhou: corta o pedaço de registro que
// ela possa ter deixado no fim e termina com erro_ao_gravar.
[[noreturn]] void termina_gravacao(std::FILE* arquivo);

// Leva o arquivo ao disco e o fecha, conferido; ou termina.
void fecha_ou_termina(std::FILE* arquivo);

#endif
