// Biblioteca para LD_PRELOAD que diz quando uma corrida de
// falhas/troca_por_fifo.sh aconteceu onde a falha apareceria: logo antes e
// logo depois da abertura do arquivo para ler e gravar (a alça,
// /proc/self/fd/N, ou o próprio nome), o nome leva ao mesmo FIFO, posto lá
// depois do olhar (uma execução só abre para ler e gravar o que olhou e viu
// comum). Cada vez, uma linha em FIFO_NA_ABERTURA. Quem abre a alça abre o
// arquivo que olhou; quem abre o nome abre o FIFO, e o leitor do outro lado
// vê.

#include "open_interposto.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool e_o_arquivo(const char* nome) {
    const char* const base = std::strrchr(nome, '/');
    return std::strncmp(nome, "/proc/self/fd/", 14) == 0 ||
           std::strcmp(base == nullptr ? nome : base + 1, "funcionario.dat") == 0;
}

// O FIFO sob o nome, agora: o seu número de arquivo, ou 0.
ino_t fifo_sob_o_nome() {
    struct stat sob_o_nome {};
    return stat("funcionario.dat", &sob_o_nome) == 0 && S_ISFIFO(sob_o_nome.st_mode)
               ? sob_o_nome.st_ino
               : 0;
}

int abre(Open original, const char* nome, int modo, mode_t permissoes) {
    const char* const registro = std::getenv("FIFO_NA_ABERTURA");
    if (registro == nullptr || (modo & O_ACCMODE) != O_RDWR || !e_o_arquivo(nome)) {
        return original(nome, modo, permissoes);
    }
    const ino_t antes = fifo_sob_o_nome();
    const int resultado = original(nome, modo, permissoes);
    const int erro = errno;
    if (antes != 0 && fifo_sob_o_nome() == antes) {
        const int arquivo = original(registro, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (arquivo != -1) {
            if (write(arquivo, "1\n", 2) != 2) {
                // Sem a linha, a corrida não conta.
            }
            close(arquivo);
        }
    }
    errno = erro;
    return resultado;
}

}  // namespace

OPEN_INTERPOSTO(abre)
