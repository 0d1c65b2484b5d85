#include "falhas.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// A mensagem na saída padrão, que a aceitou toda?
bool escreve_na_saida(const Falha& falha) {
    return std::fputs(falha.linha == Linha::nova ? "\n" : "", stdout) >= 0 &&
           std::puts(falha.texto) >= 0 && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace

void prepara_as_falhas() {
    std::set_new_handler([] { termina(memoria_insuficiente); });
    arquivo_de_dados::ignora_sinais_de_escrita();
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
