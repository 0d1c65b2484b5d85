// O arquivo de dados aberto só para esta execução e levado ao disco no fim:
// o que o programa pede ao sistema operacional além da biblioteca padrão.

#ifndef ARQUIVO_H
#define ARQUIVO_H

#include <cstdio>

// Os fluxos do console que levam ao próprio arquivo de dados: nada do que o
// programa escreve no console pode ir para eles.
struct Console {
    bool saida_padrao;
    bool erro_padrao;
};

enum class Resultado {
    aberto,
    falhou,
    // Um fluxo do console é o próprio arquivo de dados: nada foi mexido nele.
    console_no_arquivo,
};

struct Abertura {
    Resultado resultado;
    std::FILE* arquivo;  // o fluxo aberto, ou nulo
    Console console;     // também quando a abertura falhou
};

// Abre o arquivo para leitura e gravação, em modo binário, criando-o se não
// existe, e o esvazia como faria fopen com "w+b", mas só depois de conferir
// que ele é um arquivo comum e que nenhum fluxo do console leva a ele, de
// travá-lo até fecha_arquivo (esperando, depois de chamar avisa_espera, se
// outro programa o tem) e de conferir que o nome ainda leva a ele. Onde o
// sistema de arquivos não tem travas, segue sem ela. Quando algo falha, um
// arquivo que já existia fica como estava.
//
// Uma escrita que falha, no arquivo ou no console, passa a voltar como erro,
// não como um sinal que mata o processo.
Abertura abre_arquivo(const char* nome, void (*avisa_espera)());

// Leva ao disco o que o fluxo tem e o fecha, que fica fechado mesmo quando
// algo falha. Falso se algo falhou, também antes: um erro que o fluxo guarda
// de uma operação anterior conta.
bool fecha_arquivo(std::FILE* arquivo);

#endif
