// Biblioteca para LD_PRELOAD que põe um FIFO sob funcionario.dat no pior
// instante: logo depois do primeiro olhar ao nome (a abertura com O_PATH),
// antes de o arquivo olhado ser aberto. O FIFO é o de TROCA_PELO_FIFO, posto
// no lugar por um rename. Quem abre o que olhou (a alça) abre o arquivo
// comum; quem abre o nome de novo abre o FIFO, e o leitor do outro lado vê.
// Com TROCA_NA_ABERTURA_PELO_NOME, onde não há O_PATH (o olhar é um stat):
// logo antes da primeira abertura do nome para ler e gravar.

#include "open_interposto.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool trocado = false;

void troca(const char* fifo, const char* nome) {
    trocado = true;
    const int erro = errno;
    std::rename(fifo, nome);
    errno = erro;
}

int abre(Open original, const char* nome, int modo, mode_t permissoes) {
    const char* const base = std::strrchr(nome, '/');
    const char* const fifo = std::getenv("TROCA_PELO_FIFO");
    const bool do_nome = fifo != nullptr && !trocado &&
                         std::strcmp(base == nullptr ? nome : base + 1, "funcionario.dat") == 0;
    if (do_nome && std::getenv("TROCA_NA_ABERTURA_PELO_NOME") != nullptr) {
        if ((modo & (O_PATH | O_CREAT)) == 0 && (modo & O_ACCMODE) == O_RDWR) {
            troca(fifo, nome);
        }
        return original(nome, modo, permissoes);
    }
    const int resultado = original(nome, modo, permissoes);
    if (do_nome && resultado != -1 && (modo & O_PATH) != 0) {
        troca(fifo, nome);
    }
    return resultado;
}

}  // namespace

OPEN_INTERPOSTO(abre)
