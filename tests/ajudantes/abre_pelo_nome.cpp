// Biblioteca para LD_PRELOAD que atrapalha a abertura de funcionario.dat
// pelo nome (sem O_PATH, sem criar), a que a execução faz onde não pode
// abrir o que olhou pela alça (sem /proc, ou sem O_PATH):
//
//   ABRE_PELO_NOME_SOME=N     as N primeiras falham com ENOENT, como se outro
//                             programa apagasse o arquivo logo depois do olhar
//   ABRE_PELO_NOME_TROCA=ARQ  a primeira põe ARQ sob o nome (um rename) e falha
//                             com EACCES, como se o arquivo novo fosse de
//                             outro dono
//   ABRE_PELO_NOME_CONTA=ARQ  onde se escreve quantas falharam
//
// A execução tem de tomar as duas por um nome que mudou e olhar de novo, no
// máximo dez vezes ao todo.

#include "open_interposto.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long falhas = 0;

void registra_falha() {
    ++falhas;
    if (const char* const conta = std::getenv("ABRE_PELO_NOME_CONTA")) {
        if (std::FILE* const arquivo = std::fopen(conta, "w")) {
            std::fprintf(arquivo, "%ld\n", falhas);
            std::fclose(arquivo);
        }
    }
}

// Verdadeiro se esta abertura deve falhar, com errno já dado.
bool atrapalha(const char* nome, int modo) {
    const char* const base = std::strrchr(nome, '/');
    if ((modo & (O_PATH | O_CREAT)) != 0 ||
        std::strcmp(base == nullptr ? nome : base + 1, "funcionario.dat") != 0) {
        return false;
    }
    const char* const some = std::getenv("ABRE_PELO_NOME_SOME");
    if (some != nullptr && falhas < std::strtol(some, nullptr, 10)) {
        registra_falha();
        errno = ENOENT;
        return true;
    }
    const char* const troca = std::getenv("ABRE_PELO_NOME_TROCA");
    if (troca != nullptr && falhas == 0 && std::rename(troca, nome) == 0) {
        registra_falha();
        errno = EACCES;
        return true;
    }
    return false;
}

int abre(Open original, const char* nome, int modo, mode_t permissoes) {
    return atrapalha(nome, modo) ? -1 : original(nome, modo, permissoes);
}

}  // namespace

OPEN_INTERPOSTO(abre)
