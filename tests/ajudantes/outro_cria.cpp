// Biblioteca para LD_PRELOAD que faz outro programa criar funcionario.dat
// no pior instante: logo antes da primeira criação exclusiva (O_CREAT |
// O_EXCL) do nome, que então encontra o arquivo do outro. A execução tem de
// olhar de novo e abrir esse arquivo. Com OUTRO_CRIA_E_APAGA no ambiente, o
// outro o apaga logo depois dessa criação, antes que a execução olhe o nome
// de novo: ela tem de olhar mais uma vez, não tomar o nome vazio por um link
// para um nome que não existe.

// As duas funções com os seus próprios nomes: com _FILE_OFFSET_BITS=64,
// fcntl.h daria a open o símbolo de open64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);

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

#define OUTRO_CRIA(nome_da_funcao)                                                              \
    extern "C" int nome_da_funcao(const char* nome, int modo, ...) {                            \
        static const auto original = reinterpret_cast<Open>(dlsym(RTLD_NEXT, #nome_da_funcao)); \
        va_list argumentos;                                                                     \
        va_start(argumentos, modo);                                                             \
        const auto permissoes = static_cast<mode_t>(va_arg(argumentos, int));                   \
        va_end(argumentos);                                                                     \
        return cria(original, nome, modo, permissoes);                                          \
    }

OUTRO_CRIA(open)
OUTRO_CRIA(open64)
