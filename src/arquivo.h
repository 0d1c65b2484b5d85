// O arquivo de dados aberto só para esta execução e levado ao disco no fim:
// o que o programa pede ao sistema operacional além da biblioteca padrão.

#ifndef ARQUIVO_H
#define ARQUIVO_H

#include <cstdio>

enum class Abertura {
    aberto,
    falhou,
    // A saída padrão é o próprio arquivo de dados: nada foi mexido nele.
    saida_padrao_eh_o_arquivo,
};

// Abre o arquivo para leitura e gravação, em modo binário, criando-o se não
// existe, e o esvazia como faria fopen com "w+b"; antes de esvaziá-lo espera
// que nenhuma outra execução o tenha e o trava até fecha_arquivo. Onde o
// sistema de arquivos não tem travas, segue sem ela. Só um arquivo comum é
// esvaziado; um dispositivo fica como está. Em `arquivo` fica o fluxo aberto.
Abertura abre_arquivo(const char* nome, std::FILE*& arquivo);

// Descarrega o fluxo, leva os dados ao disco e fecha o fluxo, que fica
// fechado mesmo quando algo falha. Falso se algo falhou; um arquivo que por
// sua natureza não se leva ao disco (um dispositivo) não é falha.
bool fecha_arquivo(std::FILE* arquivo);

#endif
