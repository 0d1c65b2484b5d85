// O arquivo de dados aberto só para esta execução e levado ao disco no fim,
// numa ordem só para todo sistema, sobre as peças de sistema.h: o que olhar,
// abrir, conferir, travar e cortar, e quando olhar o nome de novo.

#ifndef ARQUIVO_H
#define ARQUIVO_H

#include "sistema.h"

#include <cstdio>

namespace arquivo_de_dados {

// Como foi um passo da abertura (abaixo), ou a abertura inteira.
enum class Passo {
    pronto,  // o passo deu certo; da abertura inteira: o arquivo aberto e vazio
    // O nome não leva mais ao que se olhou: olhar de novo. Da abertura
    // inteira: o nome mudou a cada uma das vezes em que foi olhado.
    nome_trocado,
    falhou,
    // A saída padrão (ou, ela não, o erro padrão) é o próprio arquivo de
    // dados: nada foi mexido nele.
    saida_no_arquivo,
    erro_no_arquivo,
};

// Os fluxos do console que levam ao próprio arquivo de dados (ou que não se
// pôde identificar), também quando a abertura falhou, ficam no console
// (console.h), que nada escreve neles.
struct Abertura {
    Passo passo;
    std::FILE* arquivo;  // o fluxo aberto, ou nulo
};

// Abre o arquivo para leitura e gravação, em modo binário, criando-o se não
// existe, e o esvazia como faria fopen com "w+b", mas só:
//  1. se o nome leva a um arquivo comum que nenhum fluxo do console é, ou a
//     nada, o que se vê sem abri-lo (no Linux, com O_PATH), pois abrir um
//     FIFO ou um dispositivo já mexe nele;
//  2. depois de abrir esse arquivo (no Linux, esse mesmo, e não outro posto
//     sob o nome depois de 1), ou de criá-lo, exclusivo, esperando enquanto
//     outro programa o tem de um jeito que impede a abertura;
//  3. se ele é o que 1 viu, se nenhum fluxo do console leva a ele e se é
//     mesmo um arquivo comum;
//  4. depois de travá-lo até fecha, esperando enquanto outro programa o tem
//     travado, também quem a chamou, por um descritor que ela herdou (antes
//     de esperar, fecha as cópias herdadas do arquivo, que nunca usa); onde
//     o sistema de arquivos não tem travas, segue sem elas;
//  5. se o nome ainda leva a ele, pois enquanto esperava outro programa pode
//     tê-lo apagado ou posto outro arquivo no lugar.
// Se o nome mudou (em 2, quando abrir ou criar falha porque outro programa
// criou ou apagou o arquivo; em 3 ou em 5), recomeça em 1; o nome é olhado no
// máximo dez vezes. Antes da primeira espera chama avisa_espera, uma vez só,
// e só depois de 1: o aviso nunca vai para um fluxo que seja o arquivo.
// Quando algo falha, um arquivo que já existia fica como estava.
Abertura abre(const char* nome, void (*avisa_espera)());

// Depois de uma gravação que falhou, corta o arquivo no último múltiplo de
// unidade (o último registro inteiro), sem passar pelo buffer do fluxo: uma
// escrita cortada no meio não deixa um pedaço no fim.
void apara(std::FILE* arquivo, int unidade);

// Leva ao disco o que o fluxo tem e o fecha, que fica fechado mesmo quando
// algo falha. Falso se algo falhou, também antes: um erro que o fluxo guarda
// de uma operação anterior conta.
bool fecha(std::FILE* arquivo);

}  // namespace arquivo_de_dados

#endif
