// Biblioteca para LD_PRELOAD que faz outro programa criar funcionario.dat
// no pior instante: logo antes da primeira criação exclusiva (O_CREAT |
// O_EXCL) do nome, que então encontra o arquivo do outro. A execução tem de
// olhar de novo e abrir esse arquivo. Com OUTRO_CRIA_E_APAGA no ambiente, o
// outro o apaga logo depois dessa criação, antes que a execução olhe o nome
// de novo: ela tem de olhar mais uma vez, não tomar o nome vazio por um link
// para um nome que não existe.

#include "open_interposto.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool criado = false;

// O outro programa: cria o arquivo com uma linha antiga, se esta é a
// primeira criação exclusiva de funcionario.dat.
void outro_cria(Open original, const char* nome, int modo) {
    const char* const base = std::strrchr(nome, '/');
    if (criado || (modo & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) ||
        std::strcmp(base == nullptr ? nome : base + 1, "funcionario.dat") != 0) {
        return;
    }
    criado = true;
    const int outro = original(nome, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (outro == -1) {
        return;
    }
    // Sem a linha (um erro de escrita), o arquivo do outro existe do mesmo
    // jeito, e é isso que conta.
    static const char linha[] = "criado por outro programa\n";
    const bool escrita = write(outro, linha, sizeof linha - 1) >= 0;
    close(outro);
    static_cast<void>(escrita);
}

// A criação exclusiva que achou o arquivo do outro; com OUTRO_CRIA_E_APAGA,
// o outro o apaga em seguida.
int cria(Open original, const char* nome, int modo, mode_t permissoes) {
    const bool antes = criado;
    outro_cria(original, nome, modo);
    const int resultado = original(nome, modo, permissoes);
    if (!antes && criado && std::getenv("OUTRO_CRIA_E_APAGA") != nullptr) {
        const int erro = errno;
        unlink(nome);
        errno = erro;
    }
    return resultado;
}

}  // namespace

OPEN_INTERPOSTO(cria)
