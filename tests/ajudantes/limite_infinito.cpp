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

namespace {

// O limite rígido de arquivos abertos, depois da chamada original que deu
// certo, passa a ser o infinito do tipo (num sistema de 32 bits, o de
// rlimit64 é outro).
template <typename Limite>
int com_o_rigido_infinito(int resultado, int recurso, Limite& limite,
                          decltype(Limite::rlim_max) infinito) {
    if (resultado == 0 && recurso == RLIMIT_NOFILE) {
        limite.rlim_max = infinito;
    }
    return resultado;
}

}  // namespace

// As assinaturas da glibc em C++ (__rlimit_resource_t é int).
extern "C" int getrlimit(int recurso, struct rlimit* limite) noexcept {
    using Original = int (*)(int, struct rlimit*);
    static const auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "getrlimit"));
    return com_o_rigido_infinito(original(recurso, limite), recurso, *limite, RLIM_INFINITY);
}

extern "C" int getrlimit64(int recurso, struct rlimit64* limite) noexcept {
    using Original = int (*)(int, struct rlimit64*);
    static const auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "getrlimit64"));
    return com_o_rigido_infinito(original(recurso, limite), recurso, *limite, RLIM64_INFINITY);
}
