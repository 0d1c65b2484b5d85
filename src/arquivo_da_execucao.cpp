/*
 * Opens and closes the data file through arquivo_de_dados and hands each failure to termina with a
 * message chosen by what went wrong; a failed write is first trimmed to whole records.
 */
#include "arquivo_da_execucao.h"

#include "arquivo.h"
#include "console.h"
#include "falhas.h"
#include "funcionario.h"

void termina_gravacao(std::FILE* arquivo) {
    arquivo_de_dados::apara(arquivo, tamanho());
    termina(erro_ao_gravar);
}

std::FILE* abre_ou_termina(const char* nome) {
    using arquivo_de_dados::Passo;
    const arquivo_de_dados::Abertura abertura = arquivo_de_dados::abre(nome, [] {
        console::escreve_mensagem(console::Fluxo::erro_padrao, esperando_o_arquivo, false);
    });
    switch (abertura.passo) {
        case Passo::pronto:
            break;
        case Passo::nome_trocado:
        case Passo::falhou:
            termina(erro_ao_abrir);
        case Passo::saida_no_arquivo:
            termina(saida_no_arquivo);
        case Passo::erro_no_arquivo:
            termina(erro_no_arquivo);
    }
    return abertura.arquivo;
}

void fecha_ou_termina(std::FILE* arquivo) {
    // O que ainda está no buffer vai antes, enquanto um pedaço que não coube
    // ainda pode ser cortado.
    if (std::fflush(arquivo) != 0) {
        // Trimming needs the stream still open, so it happens here; after fecha below the stream
        // is closed whatever the result, and only the message remains.
        termina_gravacao(arquivo);
    }
    if (!arquivo_de_dados::fecha(arquivo)) {
        termina(erro_ao_gravar);
    }
}
