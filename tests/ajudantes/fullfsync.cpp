// Biblioteca para LD_PRELOAD que responde o F_FULLFSYNC do macOS (fcntl com
// o comando 51) no Linux, para a compilação posix-generico, que o chama. Com
// FULLFSYNC_RESPONDE no ambiente:
//
//   feito (ou nada)   leva os dados ao disco por fdatasync (não por fsync,
//                     que um caso faz falhar à parte) e responde o dele
//   EINTR             a primeira chamada é interrompida; as outras, feito
//   ENOTSUP, EINVAL,  o sistema de arquivos não tem F_FULLFSYNC
//   ENOTTY
//   EIO               um erro de E/S
//
// Os outros comandos vão ao fcntl da biblioteca do C.

// As duas funções com os seus próprios nomes: com _FILE_OFFSET_BITS=64,
// fcntl.h daria a fcntl o símbolo de fcntl64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using Fcntl = int (*)(int, int, ...);

constexpr int f_fullfsync = 51;

bool interrompido = false;

int fullfsync(int descritor) {
    const char* const resposta = std::getenv("FULLFSYNC_RESPONDE");
    if (resposta == nullptr || std::strcmp(resposta, "feito") == 0 ||
        (std::strcmp(resposta, "EINTR") == 0 && interrompido)) {
        return fdatasync(descritor);
    }
    const struct {
        const char* nome;
        int erro;
    } erros[] = {{"EINTR", EINTR},
                 {"ENOTSUP", ENOTSUP},
                 {"EINVAL", EINVAL},
                 {"ENOTTY", ENOTTY},
                 {"EIO", EIO}};
    for (const auto& erro : erros) {
        if (std::strcmp(resposta, erro.nome) == 0) {
            interrompido = erro.erro == EINTR;
            errno = erro.erro;
            return -1;
        }
    }
    std::abort();  // uma resposta que a biblioteca não conhece
}

}  // namespace

// O terceiro argumento, quando há, é um inteiro ou um ponteiro: passado
// adiante como ponteiro, do tamanho de qualquer um dos dois.
#define FULLFSYNC(nome_da_funcao)                                                                \
    extern "C" int nome_da_funcao(int descritor, int comando, ...) {                             \
        static const auto original = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, #nome_da_funcao)); \
        if (comando == f_fullfsync) {                                                            \
            return fullfsync(descritor);                                                         \
        }                                                                                        \
        va_list argumentos;                                                                      \
        va_start(argumentos, comando);                                                           \
        void* const argumento = va_arg(argumentos, void*);                                       \
        va_end(argumentos);                                                                      \
        return original(descritor, comando, argumento);                                          \
    }

FULLFSYNC(fcntl)
FULLFSYNC(fcntl64)
