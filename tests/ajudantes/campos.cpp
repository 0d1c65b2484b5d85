// Escreve a tabela dos campos do módulo do registro, um por linha, como
// "nome início largura tipo" (o tipo como a descrição do formato o diz: sN,
// uN, fN ou texto), e por fim "tamanho N": o que tests/descricao.py
// --confere compara com a descrição do formato.
#include "funcionario.h"

#include <cstdio>

namespace {

char letra(Tipo tipo) {
    switch (tipo) {
        case Tipo::inteiro:
            return 's';
        case Tipo::natural:
            return 'u';
        case Tipo::real:
            return 'f';
        case Tipo::texto:
            break;
    }
    return '\0';
}

}  // namespace

int main() {
    for (const Campo& c : campos) {
        std::printf("%s %lu %lu ", c.nome, static_cast<unsigned long>(c.inicio),
                    static_cast<unsigned long>(c.largura));
        if (c.tipo == Tipo::texto) {
            std::printf("texto\n");
        } else {
            std::printf("%c%lu\n", letra(c.tipo), static_cast<unsigned long>(c.largura));
        }
    }
    std::printf("tamanho %d\n", tamanho());
    return 0;
}
