// Biblioteca para LD_PRELOAD que faz o programa ver, como no macOS, o limite
// rígido de arquivos abertos infinito: getrlimit(RLIMIT_NOFILE) dá
// rlim_max = RLIM_INFINITY, e o limite flexível de verdade. O Linux nunca dá
// um limite de descritores infinito; a busca das cópias herdadas não pode
// tomá-lo por um número.

// As duas funções com os seus próprios nomes: com _FILE_OFFSET_BITS=64,
// sys/resource.h daria a getrlimit o símbolo de getrlimit64.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <sys/resource.h>

// A assinatura da glibc em C++ (__rlimit_resource_t é int), com a struct e o
// infinito de cada nome (num sistema de 32 bits, os de 64 bits são outros).
#define LIMITE_INFINITO(nome, tipo, infinito)                                             \
    extern "C" int nome(int recurso, tipo* limite) noexcept {                             \
        using Original = int (*)(int, tipo*);                                             \
        static const auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, #nome)); \
        const int resultado = original(recurso, limite);                                  \
        if (resultado == 0 && recurso == RLIMIT_NOFILE) {                                 \
            limite->rlim_max = infinito;                                                  \
        }                                                                                 \
        return resultado;                                                                 \
    }

LIMITE_INFINITO(getrlimit, struct rlimit, RLIM_INFINITY)
LIMITE_INFINITO(getrlimit64, struct rlimit64, RLIM64_INFINITY)
