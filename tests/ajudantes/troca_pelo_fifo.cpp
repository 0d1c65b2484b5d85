// Biblioteca para LD_PRELOAD que põe um FIFO sob funcionario.dat no pior
// instante: logo depois do primeiro olhar ao nome (a abertura com O_PATH),
// antes de o arquivo olhado ser aberto. O FIFO é o de TROCA_PELO_FIFO, posto
// no lugar por um rename. Quem abre o que olhou (a alça) abre o arquivo
// comum; quem abre o nome de novo abre o FIFO, e o leitor do outro lado vê.

#include "open_interposto.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool trocado = false;

int abre(Open original, const char* nome, int modo, mode_t permissoes) {
    const int resultado = original(nome, modo, permissoes);
    const char* const base = std::strrchr(nome, '/');
    const char* const fifo = std::getenv("TROCA_PELO_FIFO");
    if (!trocado && resultado != -1 && (modo & O_PATH) != 0 && fifo != nullptr &&
        std::strcmp(base == nullptr ? nome : base + 1, "funcionario.dat") == 0) {
        trocado = true;
        const int erro = errno;
        std::rename(fifo, nome);
        errno = erro;
    }
    return resultado;
}

}  // namespace

OPEN_INTERPOSTO(abre)
