// Os fluxos padrão da execução, num lugar só: quais levam ao próprio arquivo
// de dados (e não recebem nada), como um texto chega a eles (a um console do
// Windows, em UTF-16; a um arquivo, a um cano ou a um terminal, nos bytes
// UTF-8 do programa), para onde vai uma mensagem e o fechamento conferido da
// saída padrão.

#ifndef CONSOLE_H
#define CONSOLE_H

#include "sistema.h"

namespace console {

using sistema::Fluxo;

// Vê quais fluxos padrão são um console do Windows; no POSIX, nenhum, sem
// chamada ao sistema. Antes de qualquer texto.
void prepara();

// Quais fluxos padrão levam ao arquivo de dados, identificado em dados,
// guardado até a próxima vez; um fluxo que não se pôde identificar conta
// como se levasse, pois na dúvida nada vai para ele, e então o resultado é
// falso. esquece: nenhum leva (o nome não levava a arquivo algum).
bool identifica(const sistema::Identidade& dados);
void esquece();
bool no_arquivo(Fluxo fluxo);

// Escreve o texto, em UTF-8, no fluxo, na ordem de tudo o que foi para ele;
// num fluxo que leva ao arquivo, nada. Um erro fica guardado no fluxo, como
// o de uma escrita com stdio, e conta no fechamento da saída padrão.
void escreve(Fluxo fluxo, const char* texto);

// Escreve uma mensagem e uma quebra de linha no fluxo, numa linha nova se
// nova_linha, e diz se ele a aceitou toda; falso também num fluxo que leva
// ao arquivo. Um erro anterior do fluxo não conta contra ela.
bool escreve_mensagem(Fluxo fluxo, const char* texto, bool nova_linha);

// Como o close_stdout do gnulib: primeiro o erro que a saída padrão já
// guarda, depois o fechamento, pois um sistema de arquivos de rede ou FUSE
// pode acusar só nele uma escrita que não coube.
bool fecha_saida_padrao();

}  // namespace console

#endif
