// Como a execução termina quando algo falha: a lista das mensagens, cada uma
// com o seu fluxo do console e se começa numa linha nova, e termina, que a
// escreve e sai com o código 1. Toda falha do programa termina por aqui,
// também as da abertura e do fechamento do arquivo de dados
// (arquivo_da_execucao.h) e a do fechamento da saída padrão.

#ifndef FALHAS_H
#define FALHAS_H

#include "console.h"

// Uma falha no meio da execução pode vir no meio de uma linha da saída
// padrão: a mensagem começa então numa linha nova.
enum class Linha { propria, nova };

struct Falha {
    const char* texto;
    console::Fluxo fluxo;
    Linha linha;
};

constexpr Falha erro_ao_abrir{"Erro ao abrir arquivo", console::Fluxo::saida_padrao,
                              Linha::propria};
constexpr Falha erro_ao_gravar{"Erro ao gravar arquivo", console::Fluxo::saida_padrao, Linha::nova};
constexpr Falha erro_ao_ler{"Erro ao ler arquivo", console::Fluxo::saida_padrao, Linha::nova};
constexpr Falha memoria_insuficiente{"Memória insuficiente", console::Fluxo::saida_padrao,
                                     Linha::nova};
constexpr Falha saida_no_arquivo{"A saída padrão é o próprio funcionario.dat",
                                 console::Fluxo::erro_padrao, Linha::propria};
constexpr Falha erro_no_arquivo{"O erro padrão é o próprio funcionario.dat",
                                console::Fluxo::saida_padrao, Linha::propria};
constexpr Falha erro_na_saida_padrao{"Erro ao escrever na saída padrão",
                                     console::Fluxo::erro_padrao, Linha::propria};

// Não é falha: a execução espera e depois segue.
constexpr const char* esperando_o_arquivo = "Esperando outro programa liberar o funcionario.dat...";

// Antes de tudo, depois de console::prepara: a memória que falta termina
// com memoria_insuficiente (nada no caminho de uma mensagem pede memória,
// nem num console do Windows, e a falta não pode voltar a ele), e uma
// escrita que falha (ou um lease herdado que outro quer) não mata o
// processo com um sinal.
void prepara_as_falhas();

// Escreve a mensagem uma vez, no seu fluxo ou, se a saída padrão não a
// aceita, no erro padrão, mas nunca num fluxo que leva ao arquivo de dados,
// e sai com o código 1, sem descarregar mais nada no arquivo.
[[noreturn]] void termina(const Falha& falha);

#endif
