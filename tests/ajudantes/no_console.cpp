// Escreve no console, pela mesma função que a execução usa, textos que ela
// não escreve, e sai com 1 se uma escrita deu falso
// (tests/console_do_windows.sh confere o que o console mostra).
#include "sistema.h"

#include <string>

int main() {
    // Mais que os 4096 bytes de um console antigo, em cem linhas.
    std::string longo;
    for (int linha = 0; linha < 100; ++linha) {
        longo += std::string(50, 'x') + '\n';
    }
    // Acentos que passam dos pedaços em que a escrita converte o texto,
    // com um "é" partido entre dois deles.
    std::string acentos = "a";
    for (int vez = 0; vez < 300; ++vez) {
        acentos += "\xc3\xa9";
    }
    acentos += '\n';
    // Cada um numa escrita: meio caractere no fim; um caractere partido em
    // duas escritas; um byte que não é UTF-8; o longo; os acentos; e meio
    // caractere no fim da última escrita, que nenhuma outra segue.
    const std::string textos[] = {"SOBRA\xe2\x82", "|", "\xc3",  "\xa9",       "|", "\xff", "|",
                                  longo,           "|", acentos, "fim\xe2\x82"};
    bool escritos = true;
    for (const std::string& texto : textos) {
        escritos =
            sistema::escreve_no_console(sistema::Fluxo::saida_padrao, texto.data(), texto.size()) &&
            escritos;
    }
    return escritos ? 0 : 1;
}
