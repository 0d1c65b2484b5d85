// Escreve, numa linha, a página de código de saída do console em que roda
// (GetConsoleOutputCP): antes e depois da execução, mostra que ela não a
// muda (tests/console_do_windows.sh).
#include <windows.h>

#include <cstdio>

int main() {
    std::printf("pagina %u\n", GetConsoleOutputCP());
    return 0;
}
