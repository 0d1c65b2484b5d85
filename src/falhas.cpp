#include "falhas.h"

#include "funcionario.h"
#include "sistema.h"

#include <cstdlib>
#include <new>

namespace {

// A mensagem na saída padrão, que a aceitou toda?
bool escreve_na_saida(const Falha& falha) {
    return std::fputs(falha.linha == Linha::nova ? "\n" : "", stdout) >= 0 &&
           std::puts(falha.texto) >= 0 && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

// Como o close_stdout do gnulib: primeiro o erro que a saída já guarda,
// depois o fechamento, pois um sistema de arquivos de rede ou FUSE pode
// acusar só nele uma escrita que não coube.
bool fecha_saida_padrao() {
    const bool escrita = std::ferror(stdout) == 0;
    return std::fclose(stdout) == 0 && escrita;
}

}  // namespace

void prepara_as_falhas() {
    std::set_new_handler([] { termina(memoria_insuficiente); });
    sistema::ignora_sinais_de_escrita();
}

void termina(const Falha& falha, sistema::Fluxos no_arquivo) {
    using sistema::Fluxo;
    const bool na_saida = falha.fluxo == Fluxo::saida_padrao &&
                          !sistema::tem(no_arquivo, Fluxo::saida_padrao) && escreve_na_saida(falha);
    if (!na_saida && !sistema::tem(no_arquivo, Fluxo::erro_padrao)) {
        std::fprintf(stderr, "%s\n", falha.texto);
    }
    // Sem descarregar o arquivo de dados: depois de uma falha, nada mais é
    // gravado nele.
    std::_Exit(EXIT_FAILURE);
}

void termina_gravacao(std::FILE* arquivo) {
    arquivo_de_dados::apara(arquivo, tamanho());
    termina(erro_ao_gravar);
}

std::FILE* abre_ou_termina(const char* nome) {
    using arquivo_de_dados::Resultado;
    const arquivo_de_dados::Abertura abertura =
        arquivo_de_dados::abre(nome, [] { std::fprintf(stderr, "%s\n", esperando_o_arquivo); });
    switch (abertura.resultado) {
        case Resultado::aberto:
            break;
        case Resultado::falhou:
            termina(erro_ao_abrir, abertura.no_arquivo);
        case Resultado::console_no_arquivo:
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
