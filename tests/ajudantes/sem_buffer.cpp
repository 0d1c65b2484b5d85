// Biblioteca para LD_PRELOAD que deixa a saída padrão do programa sem buffer,
// como `stdbuf -o0`, mas compilada para a mesma máquina que o programa: cada
// pedaço de texto vira uma escrita, e uma falha aparece na hora, não só na
// descarga final.
#include <cstdio>

__attribute__((constructor)) static void sem_buffer() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}
