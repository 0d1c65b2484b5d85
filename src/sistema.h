// As peças que cada sistema dá a arquivo.cpp, que as junta numa ordem só:
// arquivo_posix.cpp e arquivo_windows.cpp, um deles escolhido pelo CMake.
// Cada peça faz uma coisa e não decide o que vem depois.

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

enum class Padrao { saida, erro };

enum class Trava {
    obtida,  // também onde o sistema de arquivos não tem travas
    ocupada,
    falhou,
};

// Faz as escritas que falham voltarem como erro, não como um sinal.
void ignora_sinais_de_escrita();

// Abre o arquivo para leitura e gravação, em modo binário, criando-o se não
// existe, sem esvaziá-lo e sem esperar por um dispositivo; o descritor nunca é
// o de um fluxo padrão. -1 se falhou.
int abre_sem_esvaziar(const char* nome);

Consulta identifica(int descritor, Identidade& identidade);
Consulta identifica(const char* nome, Identidade& identidade);
Consulta identifica(Padrao fluxo, Identidade& identidade);

// Trava exclusiva do arquivo inteiro, que outros programas respeitam; sem
// esperar, diz que está ocupada em vez de esperar.
Trava trava(int descritor, bool esperando);

std::FILE* fluxo_de(int descritor);
bool esvazia(int descritor);
void fecha_descritor(int descritor);
bool leva_ao_disco(std::FILE* arquivo);

}  // namespace sistema

#endif
