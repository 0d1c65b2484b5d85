// As peças que cada sistema dá a arquivo.cpp, que as junta numa ordem só:
// sistema_posix.cpp e sistema_windows.cpp, um deles escolhido pelo CMake.
// Cada peça faz uma coisa, diz aqui tudo o que promete e não decide o que
// vem depois.

#ifndef SISTEMA_H
#define SISTEMA_H

#include <cstddef>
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

constexpr bool mesmo_arquivo(const Identidade& um, const Identidade& outro) {
    return um.volume == outro.volume && um.indice == outro.indice;
}

// Um fluxo padrão do console.
enum class Fluxo { saida_padrao, erro_padrao };
constexpr Fluxo fluxos_do_console[] = {Fluxo::saida_padrao, Fluxo::erro_padrao};

// O que tentar abrir ou travar o arquivo deu.
enum class Pedido {
    atendido,  // uma trava também onde o sistema de arquivos não tem travas
    ocupado,   // outro programa tem o arquivo: esperar (dizendo que espera)
    // A chamada disse ocupado, mas não se viu quem tem o arquivo (já o
    // soltou, ou a consulta falhou): esperar, sem dizer; se a espera também
    // é recusada, foi uma recusa.
    ocupado_sem_dono,
    falhou,
};

// Se abrir ou travar espera por outro programa. Sem esperar, só a resposta
// de "ocupado" da própria chamada é ocupado. Uma trava esperando volta
// tomada ou falhou, com qualquer erro (uma recusa, do SELinux ou do
// AppArmor, vem nas duas); uma abertura esperando pode ainda dizer ocupado
// (abre_sem_esvaziar).
enum class Espera { sem_esperar, esperando };

// O que o nome leva, visto sem abrir o arquivo para ler ou gravar.
struct Olhar {
    Consulta consulta;      // ausente: o nome não leva a nada, e abrir o cria
    Identidade identidade;  // quando achado
    int alca;               // no Linux, o descritor O_PATH do arquivo visto; senão, -1
};

// O que abre_sem_esvaziar deu.
struct Descritor {
    Pedido pedido;
    int numero;    // só quando atendido
    bool existia;  // a criação falhou porque havia algo sob o nome
    bool sumiu;    // a abertura não achou o nome (ou uma pasta dele) que olha achou
};

// Faz as escritas que falham, no arquivo ou no console, voltarem como erro
// (EPIPE, EFBIG), não como um sinal que mata o processo (um cano sem
// leitor, o limite de tamanho de arquivo); e o aviso de que outro programa
// quer o arquivo, que o núcleo manda ao dono de um lease (SIGIO, ou o sinal
// de F_SETSIG: um de usuário ou de tempo real), não mata a execução que
// recebeu o lease de quem lhe deu lugar (exec), e que o solta fechando a
// cópia herdada. Bloqueados numa chamada só, no começo, e nunca
// desbloqueados: um sinal que fica pendente acaba com o processo; todo outro
// sinal (SIGINT, SIGTERM, SIGHUP) faz o que sempre fez.
void bloqueia_sinais_de_escrita_e_de_lease();

// Olha o que o nome leva (seguindo links), sem abri-lo para ler ou gravar:
// olhar um FIFO ou um dispositivo não mexe nele nem em quem o espera. No
// Linux o arquivo visto fica preso em alca (O_PATH), para que abre_sem_esvaziar
// abra esse mesmo arquivo e nenhum outro posto sob o nome depois; fecha
// com esquece.
Olhar olha(const char* nome);
void esquece(const Olhar& olhar);

// Abre para leitura e gravação, em modo binário, sem esvaziar, o arquivo
// comum que olha viu, ou o cria, se olha não viu nada: só ele, exclusivo
// (falhou, com existia, se havia algo sob o nome: outro programa o criou
// antes, ou o nome é um link para um nome que não existe). Onde o sistema não dá O_PATH ou /proc,
// abre pelo nome, o que pode pegar outro arquivo posto ali depois de olha: quem chama confere o que
// abriu. Ocupado quando outro programa o tem de um jeito que impede a abertura: no POSIX, um lease
// (o que as delegações do nfsd e os oplocks do Samba tomam); no Windows, aberto sem partilhar a
// escrita, ou travado; qualquer outro erro é falhou. Esperando, no Linux a abertura espera no
// núcleo que o lease seja solto, como uma abertura comum (um sistema FUSE pode ainda dizer
// ocupado); nos outros, é uma tentativa como a sem esperar. Nunca espera por um dispositivo, e o
// descritor nunca é o de um fluxo padrão, mesmo que algum esteja fechado.
Descritor abre_sem_esvaziar(const Olhar& olhar, const char* nome, Espera espera);

// Espera um pouco antes de pedir de novo um arquivo ocupado.
void pausa();

// O nome é um link simbólico (sem segui-lo)? Um link para um nome que não
// existe é o que faz a criação exclusiva falhar sem nada sob o nome.
bool e_link(const char* nome);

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
// respeitam, até o descritor ser fechado; um tipo que o sistema de arquivos
// ou o núcleo não tem (no Linux sem travas OFD, a de registro) fica de fora.
// Só as travas que este descritor toma contam: uma que outro tem, também
// quem chamou a execução, por um descritor que ela herdou, é de outro
// programa. Sem esperar: ocupado quando outro programa tem uma trava
// (ocupado_sem_dono se a chamada disse ocupado sem se ver quem a tem), e
// nenhuma trava fica tomada; uma trava recusada é falhou. Esperando: só volta
// com todas tomadas (ou falhou); nunca tem uma trava enquanto espera por
// outra, e depois de esperar por uma tenta todas de novo, dormindo um pouco
// antes quando a que esperou já está ocupada outra vez (uma camada de travas
// que se contradiz).
Pedido trava(int descritor, Espera espera);

// Fecha as cópias do arquivo que este processo herdou (as que não são
// fechadas no exec: as desta execução todas são), também a entrada padrão,
// que a execução não lê; a saída e o erro padrão ficam. Uma trava ou um
// lease que só essas cópias mantinham (quem chamou morreu, ou passou o
// arquivo adiante e se foi) deixa de existir, e a execução nunca espera por
// um descritor seu. Verdadeiro se fechou alguma. No Windows, falso: uma
// trava de LockFileEx é do processo que a tomou, e não há o que fechar.
bool fecha_copias_herdadas(const Identidade& arquivo);

// O fluxo "w+b" sobre o descritor, que passa a ser dele; no POSIX, com a
// abertura sem O_NONBLOCK, para que ler e gravar esperem como num arquivo
// comum. Nulo se falhou, e então o descritor continua de quem chamou.
std::FILE* fluxo_de(int descritor);

// O tamanho do arquivo no sistema (sem o que o fluxo ainda não lhe passou),
// ou -1 se não se pôde saber.
long long tamanho_de(std::FILE* arquivo);

// Corta o arquivo no sistema no tamanho dado (0 o esvazia), sem mudar a
// posição nem passar pelo buffer do fluxo.
bool corta(std::FILE* arquivo, long long tamanho);

void fecha_descritor(int descritor);

// Leva ao disco o que o sistema guarda do arquivo; qualquer erro conta.
bool leva_ao_disco(std::FILE* arquivo);

// O fluxo padrão é um console do Windows (GetConsoleMode aceita o seu
// manipulador: um arquivo, um cano ou NUL não)? No POSIX, nunca, sem chamada
// ao sistema: um terminal recebe os bytes UTF-8 como estão.
bool e_console(Fluxo fluxo);

// Escreve o texto UTF-8 inteiro no console do fluxo, em UTF-16
// (WriteConsoleW), sem mudar a página de código do console. Cada chamada é
// um texto completo: bytes que não são UTF-8, também um caractere que o
// texto deixa pela metade no fim, aparecem como U+FFFD, e nada espera pela
// escrita seguinte. Não aloca memória: a mensagem de memória insuficiente
// passa por aqui. Falso se alguma parte não foi escrita (o que veio antes
// dela já está no console). No POSIX, nunca chamada.
bool escreve_no_console(Fluxo fluxo, const char* texto, std::size_t bytes);

}  // namespace sistema

#endif
