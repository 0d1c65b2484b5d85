// Biblioteca para LD_PRELOAD que põe um FIFO sob funcionario.dat no pior
// instante: logo depois do primeiro olhar ao nome (a abertura com O_PATH),
// antes de o arquivo olhado ser aberto. O FIFO é o de TROCA_PELO_FIFO, posto
// no lugar por um rename. Quem abre o que olhou (a alça) abre o arquivo
// comum; quem abre o nome de novo abre o FIFO, e o leitor do outro lado vê.

// As duas funções com os seus próprios nomes: com _FILE_OFFSET_BITS=64,
// fcntl.h daria a open o símbolo de open64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Open = int (*)(const char*, int, ...);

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

#define TROCA_PELO_FIFO(nome_da_funcao)                                                         \
    extern "C" int nome_da_funcao(const char* nome, int modo, ...) {                            \
        static const auto original = reinterpret_cast<Open>(dlsym(RTLD_NEXT, #nome_da_funcao)); \
        va_list argumentos;                                                                     \
        va_start(argumentos, modo);                                                             \
        const auto permissoes = static_cast<mode_t>(va_arg(argumentos, int));                   \
        va_end(argumentos);                                                                     \
        return abre(original, nome, modo, permissoes);                                          \
    }

TROCA_PELO_FIFO(open)
TROCA_PELO_FIFO(open64)
