#include "falhas.h"

#include "sistema.h"

#include <cstdlib>
#include <new>

void prepara_as_falhas() {
    std::set_new_handler([] { termina(memoria_insuficiente); });
    sistema::bloqueia_sinais_de_escrita_e_de_lease();
}

void termina(const Falha& falha) {
    using console::Fluxo;
    if (!console::escreve_mensagem(falha.fluxo, falha.texto, falha.linha == Linha::nova) &&
        falha.fluxo == Fluxo::saida_padrao) {
        console::escreve_mensagem(Fluxo::erro_padrao, falha.texto, false);
    }
    // Sem descarregar o arquivo de dados: depois de uma falha, nada mais é
    // gravado nele.
    std::_Exit(EXIT_FAILURE);
}
