#include "arquivo_da_execucao.h"

#include "arquivo.h"
#include "falhas.h"
#include "funcionario.h"

namespace {

// Como o close_stdout do gnulib: primeiro o erro que a saída já guarda,
// depois o fechamento, pois um sistema de arquivos de rede ou FUSE pode
// acusar só nele uma escrita que não coube.
bool fecha_saida_padrao() {
    const bool escrita = std::ferror(stdout) == 0;
    return std::fclose(stdout) == 0 && escrita;
}

}  // namespace

void termina_gravacao(std::FILE* arquivo) {
    arquivo_de_dados::apara(arquivo, tamanho());
    termina(erro_ao_gravar);
}

std::FILE* abre_ou_termina(const char* nome) {
    using arquivo_de_dados::Passo;
    const arquivo_de_dados::Abertura abertura =
        arquivo_de_dados::abre(nome, [] { std::fprintf(stderr, "%s\n", esperando_o_arquivo); });
    switch (abertura.passo) {
        case Passo::pronto:
            break;
        case Passo::nome_trocado:
        case Passo::falhou:
            termina(erro_ao_abrir, abertura.no_arquivo);
        case Passo::console_no_arquivo:
            termina(sistema::tem(abertura.no_arquivo, sistema::Fluxo::saida_padrao)
                        ? saida_no_arquivo
                        : erro_no_arquivo,
                    abertura.no_arquivo);
    }
    return abertura.arquivo;
}

void fecha_ou_termina(std::FILE* arquivo) {
    // O que ainda está no buffer vai antes, enquanto um pedaço que não coube
    // ainda pode ser cortado.
    if (std::fflush(arquivo) != 0) {
        termina_gravacao(arquivo);
    }
    if (!arquivo_de_dados::fecha(arquivo)) {
        termina(erro_ao_gravar);
    }
    // O arquivo já está completo e no disco.
    if (!fecha_saida_padrao()) {
        termina(erro_na_saida_padrao);
    }
}
