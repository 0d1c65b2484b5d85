// As peças que cada sistema dá a arquivo.cpp, que as junta numa ordem só:
// sistema_posix.cpp e sistema_windows.cpp, um deles escolhido pelo CMake.
// Cada peça faz uma coisa, diz aqui tudo o que promete e não decide o que
// vem depois.

#ifndef SISTEMA_H
#define SISTEMA_H

#include <cstdint>
#include <cstdio>

namespace sistema {

// Qual arquivo é, e se é um arquivo comum (no Windows, um arquivo em disco).
struct Identidade {
    std::uint64_t volume;
    std::uint64_t indice;
    bool comum;
};

enum class Consulta {
    achado,
    ausente,  // não há arquivo: um nome que não existe, um fluxo fechado
    falhou,
};

enum class Fluxo { saida_padrao, erro_padrao };

// O que tentar abrir ou travar o arquivo deu.
enum class Pedido {
    atendido,  // uma trava também onde o sistema de arquivos não tem travas
    ocupado,   // outro programa tem o arquivo: esperar e pedir de novo
    falhou,
};

// O que abre_sem_esvaziar deu.
struct Descritor {
    Pedido pedido;
    int numero;  // só quando atendido
};

// Se trava espera por outro programa.
enum class Espera { sem_esperar, esperando };

// Faz as escritas que falham, no arquivo ou no console, voltarem como erro,
// não como um sinal que mata o processo (um cano sem leitor, o limite de
// tamanho de arquivo).
void ignora_sinais_de_escrita();

// Abre o arquivo para leitura e gravação, em modo binário, criando-o se não
// existe, sem esvaziá-lo e sem esperar: nem por um dispositivo (POSIX) nem
// por quem tem o arquivo. Ocupado quando outro programa o tem de um jeito que
// impede a abertura agora: no POSIX, um lease (o que as delegações do nfsd e
// os oplocks do Samba tomam), que o núcleo já começou a quebrar; no Windows,
// aberto sem partilhar a escrita, ou travado. O descritor nunca é o de um
// fluxo padrão, mesmo que algum esteja fechado.
Descritor abre_sem_esvaziar(const char* nome);

// Espera um pouco antes de pedir de novo um arquivo ocupado.
void pausa();

// Qual arquivo o descritor, o nome (seguindo links) ou o fluxo padrão é.
// Ausente para um nome que não existe e para um fluxo fechado. O fluxo padrão
// que não se pode identificar é, no POSIX, falhou (e nada vai para ele, que
// pode ser o arquivo); no Windows, ausente: um console, um cano ou um arquivo
// que não dá suas informações (sob o Wine, um redirecionamento feito pelo
// shell do Linux) não tem como ser o arquivo de dados, que o runtime do C
// abre como arquivo em disco com informações.
Consulta identifica(int descritor, Identidade& identidade);
Consulta identifica(const char* nome, Identidade& identidade);
Consulta identifica(Fluxo fluxo, Identidade& identidade);

// Trava exclusiva do arquivo inteiro, de todo tipo que outros programas
// respeitam, até o descritor ser fechado. Sem esperar: ocupado, e nenhuma
// trava fica tomada. Esperando: só volta com todas tomadas (ou falhou), e
// nunca tem uma trava enquanto espera por outra.
Pedido trava(int descritor, Espera espera);

// O fluxo "w+b" sobre o descritor, que passa a ser dele; no POSIX, com a
// abertura sem O_NONBLOCK, para que ler e gravar esperem como num arquivo
// comum. Nulo se falhou, e então o descritor continua de quem chamou.
std::FILE* fluxo_de(int descritor);

// Esvazia o arquivo, sem mudar a posição.
bool esvazia(int descritor);

void fecha_descritor(int descritor);

// Leva ao disco o que o sistema guarda do arquivo; qualquer erro conta.
bool leva_ao_disco(std::FILE* arquivo);

}  // namespace sistema

#endif
