// Biblioteca para LD_PRELOAD que faz falhar uma única alocação do processo:
// a de número FALHA_NA_ALOCACAO (contada de 1; 0 não faz falhar nenhuma).
// Ao terminar, grava em CONTAGEM_DE_ALOCACOES quantas alocações houve.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

// As entradas do alocador da glibc, que esta biblioteca envolve; os nomes são
// os dela.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __libc_malloc(std::size_t tamanho);
extern "C" void* __libc_calloc(std::size_t itens, std::size_t tamanho);
extern "C" void* __libc_realloc(void* antigo, std::size_t tamanho);
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

bool ativa = false;
unsigned long alvo = 0;
unsigned long contagem = 0;

__attribute__((constructor)) void inicia() {
    const char* valor = std::getenv("FALHA_NA_ALOCACAO");
    alvo = valor != nullptr ? std::strtoul(valor, nullptr, 10) : 0;
    ativa = true;
}

__attribute__((destructor)) void encerra() {
    ativa = false;
    const char* destino = std::getenv("CONTAGEM_DE_ALOCACOES");
    if (destino == nullptr) {
        return;
    }
    const std::string texto = std::to_string(contagem) + "\n";
    const int descritor = open(destino, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descritor < 0) {
        return;
    }
    if (write(descritor, texto.data(), texto.size()) < 0) {
        // Sem a contagem, o teste acusa a falta dela.
    }
    close(descritor);
}

bool falha_agora() {
    if (!ativa) {
        return false;
    }
    return ++contagem == alvo;
}

}  // namespace

// Os parâmetros têm os nomes das declarações da glibc.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* malloc(std::size_t __size) {
    if (falha_agora()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(__size);
}

extern "C" void* calloc(std::size_t __nmemb, std::size_t __size) {
    if (falha_agora()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(__nmemb, __size);
}

extern "C" void* realloc(void* __ptr, std::size_t __size) {
    if (falha_agora()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(__ptr, __size);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
