// Biblioteca para LD_PRELOAD que faz o programa rodar como num núcleo sem
// travas OFD (o WSL1, o Linux antes do 3.15): os comandos F_OFD_* de fcntl
// respondem EINVAL; os demais vão à biblioteca do C.

// As duas funções com os seus próprios nomes: com _FILE_OFFSET_BITS=64,
// fcntl.h daria a fcntl o símbolo de fcntl64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <cerrno>
#include <cstdarg>

namespace {

using Fcntl = int (*)(int, int, ...);

bool de_ofd(int comando) {
    return comando == F_OFD_GETLK || comando == F_OFD_SETLK || comando == F_OFD_SETLKW;
}

// Cada comando leva no máximo um argumento, um inteiro ou um ponteiro, que
// passa adiante como veio.
void* argumento_de(va_list argumentos) {
    return va_arg(argumentos, void*);
}

}  // namespace

#define SEM_OFD(nome)                                                                  \
    extern "C" int nome(int descritor, int comando, ...) {                             \
        if (de_ofd(comando)) {                                                         \
            errno = EINVAL;                                                            \
            return -1;                                                                 \
        }                                                                              \
        va_list argumentos;                                                            \
        va_start(argumentos, comando);                                                 \
        void* const argumento = argumento_de(argumentos);                              \
        va_end(argumentos);                                                            \
        static const auto original = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, #nome)); \
        return original(descritor, comando, argumento);                                \
    }

SEM_OFD(fcntl)
SEM_OFD(fcntl64)
