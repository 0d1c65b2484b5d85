// Escreve a tabela dos campos do módulo do registro, um por linha, como
// "nome início largura", e por fim "tamanho N": o que tests/descricao.py
// --confere compara com a descrição do formato.
#include "funcionario.h"

#include <cstdio>

int main() {
    for (const Campo& c : campos) {
        std::printf("%s %lu %lu\n", c.nome, static_cast<unsigned long>(c.inicio),
                    static_cast<unsigned long>(c.largura));
    }
    std::printf("tamanho %d\n", tamanho());
    return 0;
}
