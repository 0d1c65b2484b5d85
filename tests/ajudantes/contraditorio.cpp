// Biblioteca para LD_PRELOAD que faz a trava de registro responder como uma
// camada de travas que se contradiz (um sistema FUSE ou de rede com
// defeito): F_OFD_SETLK diz ocupado, F_OFD_GETLK mostra a trava de outro
// programa e F_OFD_SETLKW a dá na hora. A execução espera para sempre, mas
// dormindo: o laço da trava não pode girar sem parar.

// As duas funções com os seus próprios nomes: com _FILE_OFFSET_BITS=64,
// fcntl.h daria a fcntl o símbolo de fcntl64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <cerrno>
#include <cstdarg>

namespace {

using Fcntl = int (*)(int, int, ...);

// A resposta contraditória, ou -2 para os comandos que seguem à biblioteca
// do C.
int contradiz(int comando, void* argumento) {
    switch (comando) {
        case F_OFD_SETLK:
            errno = EAGAIN;
            return -1;
        case F_OFD_GETLK:
            static_cast<struct flock*>(argumento)->l_type = F_WRLCK;
            return 0;
        case F_OFD_SETLKW:
            return 0;
        default:
            return -2;
    }
}

}  // namespace

#define CONTRADITORIO(nome)                                                            \
    extern "C" int nome(int descritor, int comando, ...) {                             \
        va_list argumentos;                                                            \
        va_start(argumentos, comando);                                                 \
        void* const argumento = va_arg(argumentos, void*);                             \
        va_end(argumentos);                                                            \
        const int resposta = contradiz(comando, argumento);                            \
        if (resposta != -2) {                                                          \
            return resposta;                                                           \
        }                                                                              \
        static const auto original = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, #nome)); \
        return original(descritor, comando, argumento);                                \
    }

CONTRADITORIO(fcntl)
CONTRADITORIO(fcntl64)
