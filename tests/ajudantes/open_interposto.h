// Para as bibliotecas de LD_PRELOAD que trocam open e open64 (e as formas
// fortificadas delas): cada uma, com
// o seu próprio nome, pega o argumento das permissões e chama
// ABRE(original, nome, modo, permissoes), uma função do ajudante, com a
// original da biblioteca do C. Incluído antes de tudo: sem
// _FILE_OFFSET_BITS, que faria fcntl.h dar a open o símbolo de open64.
#ifndef OPEN_INTERPOSTO_H
#define OPEN_INTERPOSTO_H

#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

using Open = int (*)(const char*, int, ...);

#define OPEN_INTERPOSTO_COMO(nome_da_funcao, abre)                                              \
    extern "C" int nome_da_funcao(const char* nome, int modo, ...) {                            \
        static const auto original = reinterpret_cast<Open>(dlsym(RTLD_NEXT, #nome_da_funcao)); \
        va_list argumentos;                                                                     \
        va_start(argumentos, modo);                                                             \
        const auto permissoes = static_cast<mode_t>(va_arg(argumentos, int));                   \
        va_end(argumentos);                                                                     \
        return abre(original, nome, modo, permissoes);                                          \
    }

// Com _FORTIFY_SOURCE (a compilação de uso), uma abertura de modo que o
// compilador não sabe constante chega como __open_2 ou __open64_2: a mesma
// abertura, sem as permissões, que segue pela open64 (ou open) seguinte.
#define OPEN_INTERPOSTO_FORTIFICADO(nome_da_funcao, de_verdade, abre)                       \
    extern "C" int nome_da_funcao(const char* nome, int modo) {                             \
        static const auto original = reinterpret_cast<Open>(dlsym(RTLD_NEXT, #de_verdade)); \
        return abre(original, nome, modo, 0);                                               \
    }

// Os nomes da glibc.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#define OPEN_INTERPOSTO(abre)                         \
    OPEN_INTERPOSTO_COMO(open, abre)                  \
    OPEN_INTERPOSTO_COMO(open64, abre)                \
    OPEN_INTERPOSTO_FORTIFICADO(__open_2, open, abre) \
    OPEN_INTERPOSTO_FORTIFICADO(__open64_2, open64, abre)
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#endif
