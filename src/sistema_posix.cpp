// As peças de sistema.h para os sistemas POSIX. Compiladas e testadas no
// Linux (discos locais, tmpfs e um sistema de arquivos FUSE que junta as
// travas como o NFS e o SMB); o caminho do macOS e dos BSD, sem O_PATH nem
// as travas OFD e com F_FULLFSYNC, também no Linux (FUNCIONARIO_POSIX_GENERICO,
// abaixo); neles, só se espera que se comportem igual, pelo que o POSIX e as
// páginas de manual deles dizem.

#include "sistema.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>

// O caminho do macOS e dos BSD, compilado no Linux para ser testado: sem
// O_PATH nem as travas OFD, que eles não têm, e com o F_FULLFSYNC do macOS
// (o número dele), que no Linux uma biblioteca dos testes responde
// (tests/ajudantes/fullfsync.cpp); sem ela, o Linux diz EINVAL, como um
// sistema de arquivos sem F_FULLFSYNC.
#ifdef FUNCIONARIO_POSIX_GENERICO
#undef O_PATH
#undef F_OFD_SETLK
#ifndef F_FULLFSYNC
#define F_FULLFSYNC 51
#endif
#endif

namespace sistema {

namespace {

Consulta consulta(int resultado, const struct stat& estado, Identidade& identidade) {
    if (resultado != 0) {
        return errno == EBADF || errno == ENOENT || errno == ENOTDIR ? Consulta::ausente
                                                                     : Consulta::falhou;
    }
    identidade = {static_cast<std::uint64_t>(estado.st_dev),
                  static_cast<std::uint64_t>(estado.st_ino), S_ISREG(estado.st_mode)};
    return Consulta::achado;
}

// Com um descritor padrão fechado, o arquivo recebe o número dele e o texto
// do console iria parar no arquivo: o arquivo passa a um número acima de 2 e
// o descritor padrão volta a ficar fechado, e escrever nele falha.
int acima_dos_padrao(int descritor) {
    if (descritor == -1 || descritor > STDERR_FILENO) {
        return descritor;
    }
    const int acima = fcntl(descritor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(descritor);
    return acima;
}

// Sem O_TRUNC: o arquivo só é esvaziado depois de travado e conferido. Quem
// abre sem esperar junta O_NONBLOCK: um lease faz então a abertura falhar
// com EWOULDBLOCK em vez de esperar que o núcleo o quebre.
constexpr int para_ler_e_gravar = O_RDWR | O_CLOEXEC | O_NOCTTY;

// "/proc/self/fd/N", sem alocar: a abertura continua barata.
std::array<char, 32> caminho_da_alca(int alca) {
    std::array<char, 32> caminho{"/proc/self/fd/"};
    char* const fim = caminho.data() + caminho.size() - 1;  // o último fica zero
    std::to_chars(caminho.data() + sizeof "/proc/self/fd/" - 1, fim, alca);
    return caminho;
}

// Ocupado: um lease (ou um sistema FUSE que diz o mesmo). Qualquer outro
// erro é falhou, também o de um nome que mudou depois de olha (outro
// programa criou o arquivo antes, ou apagou o que olha viu, que sumiu): quem
// chama olha de novo para saber.
Descritor resultado_da_abertura(int descritor) {
    if (descritor != -1) {
        return {Pedido::atendido, descritor, false, false};
    }
    const int erro = errno;
    return {erro == EWOULDBLOCK ? Pedido::ocupado : Pedido::falhou, -1, erro == EEXIST,
            erro == ENOENT || erro == ENOTDIR};
}

// Um erro de trava que diz que o sistema de arquivos não tem travas desse
// tipo (alguns de rede ou FUSE): elas não impedem a execução.
bool sem_travas(int erro) {
    return erro == ENOLCK || erro == EOPNOTSUPP || erro == ENOTSUP;
}

// A chamada, repetida quando um sinal a interrompe: 0, ou -1 com errno.
template <typename Chamada>
int sem_interrupcao(Chamada chamada) {
    int resultado = 0;
    do {
        resultado = chamada();
    } while (resultado != 0 && errno == EINTR);
    return resultado;
}

// Uma trava de um tipo. Sem esperar, ocupado é só a resposta de "ocupado" da
// chamada, e um erro de "não há travas deste tipo" (ausente) deixa seguir
// sem ela; esperando (a chamada já disse antes que havia outro programa),
// qualquer erro é falha: uma trava recusada (SELinux, AppArmor) não vira uma
// espera sem fim.
template <typename Chamada, typename Ocupado, typename Ausente>
Pedido pede(Chamada chamada, Espera espera, Ocupado ocupado, Ausente ausente) {
    if (sem_interrupcao(chamada) == 0) {
        return Pedido::atendido;
    }
    const int erro = errno;
    if (espera == Espera::esperando) {
        return Pedido::falhou;
    }
    if (ausente(erro)) {
        return Pedido::atendido;
    }
    return ocupado(erro) ? Pedido::ocupado : Pedido::falhou;
}

// As travas que outros programas tomam: a de flock (flock(1), flock(2)) e a
// de registro do POSIX sobre o arquivo inteiro (fcntl, lockf), que no Linux
// não vê a outra num disco local. No NFS, no SMB e em sistemas FUSE as duas
// são uma só tabela de travas de registro, por dono: a de registro é então a
// de descrição de arquivo aberto (OFD), cujo dono é, como o da de flock, o
// próprio arquivo aberto, e as duas desta execução nunca se impedem. Onde não
// há OFD (macOS, os BSD), flock já conflita com fcntl e basta sozinha.
struct Tipo_de_trava {
    Pedido (*toma)(int descritor, Espera espera);
    void (*solta)(int descritor);
};

Pedido toma_flock(int descritor, Espera espera) {
    const int operacao = LOCK_EX | (espera == Espera::sem_esperar ? LOCK_NB : 0);
    return pede([&] { return flock(descritor, operacao); }, espera,
                [](int erro) { return erro == EWOULDBLOCK; }, sem_travas);
}
void solta_flock(int descritor) {
    flock(descritor, LOCK_UN);
}

#ifdef F_OFD_SETLK
// O comando sobre o arquivo inteiro; tipo é F_WRLCK ou F_UNLCK, e F_OFD_GETLK
// o troca pelo da trava de outro programa que impediria esta, ou F_UNLCK.
int de_registro(int descritor, int comando, short& tipo) {
    struct flock inteiro {};
    inteiro.l_type = tipo;
    inteiro.l_whence = SEEK_SET;
    const int resultado = fcntl(descritor, comando, &inteiro);
    tipo = inteiro.l_type;
    return resultado;
}

// EINVAL: um núcleo sem travas OFD (o WSL1, o Linux antes do 3.15), onde só
// a de flock vale.
bool sem_travas_de_registro(int erro) {
    return sem_travas(erro) || erro == EINVAL;
}

// EACCES e EAGAIN dizem ocupado, mas um SELinux que nega travas diz EACCES
// também. Ocupado, só se F_OFD_GETLK mostra a trava de outro programa; sem
// ela (já solta, ou a consulta falhou), ocupado_sem_dono: quem decide é a
// espera, que um SELinux também recusa, e quem solta e toma a trava sem
// parar é esperado, não tomado por uma recusa.
Pedido toma_de_registro(int descritor, Espera espera) {
    const int comando = espera == Espera::sem_esperar ? F_OFD_SETLK : F_OFD_SETLKW;
    short exclusiva = F_WRLCK;
    const Pedido pedido =
        pede([&] { return de_registro(descritor, comando, exclusiva); }, espera,
             [](int erro) { return erro == EAGAIN || erro == EACCES; }, sem_travas_de_registro);
    if (pedido != Pedido::ocupado) {
        return pedido;
    }
    short outra = F_WRLCK;
    const bool vista =
        sem_interrupcao([&] { return de_registro(descritor, F_OFD_GETLK, outra); }) == 0;
    return vista && outra != F_UNLCK ? Pedido::ocupado : Pedido::ocupado_sem_dono;
}
void solta_de_registro(int descritor) {
    short livre = F_UNLCK;
    de_registro(descritor, F_OFD_SETLK, livre);
}
constexpr Tipo_de_trava travas[] = {{toma_flock, solta_flock},
                                    {toma_de_registro, solta_de_registro}};
#else
constexpr Tipo_de_trava travas[] = {{toma_flock, solta_flock}};
#endif

void solta_todas(int descritor) {
    for (const Tipo_de_trava& tipo : travas) {
        tipo.solta(descritor);
    }
}

}  // namespace

bool e_console(Fluxo /*fluxo*/) {
    return false;
}

bool escreve_no_console(Fluxo /*fluxo*/, const char* /*texto*/, std::size_t /*bytes*/) {
    return false;
}

void bloqueia_sinais_de_escrita_e_de_lease() {
    sigset_t sinais;
    sigemptyset(&sinais);
    for (const int sinal : {SIGPIPE, SIGXFSZ, SIGIO, SIGUSR1, SIGUSR2}) {
        sigaddset(&sinais, sinal);
    }
#ifdef SIGRTMIN
    // Os de tempo real que a biblioteca do C deixa ao programa (no Linux, de
    // 34 em diante: 32 e 33 são dela, e ela não os deixa bloquear).
    for (int sinal = SIGRTMIN; sinal <= SIGRTMAX; ++sinal) {
        sigaddset(&sinais, sinal);
    }
#endif
    sigprocmask(SIG_BLOCK, &sinais, nullptr);
}

// No Linux, O_PATH abre o nome sem ler nem gravar: um FIFO, um dispositivo
// ou quem os espera do outro lado não veem nada, e o tipo se confere nesse
// mesmo descritor. Onde não há O_PATH, stat.
Olhar olha(const char* nome) {
    Olhar olhar{Consulta::falhou, {}, -1};
    struct stat estado {};
#ifdef O_PATH
    olhar.alca = acima_dos_padrao(open(nome, O_PATH | O_CLOEXEC));
    if (olhar.alca == -1) {
        olhar.consulta = errno == ENOENT || errno == ENOTDIR ? Consulta::ausente : Consulta::falhou;
        return olhar;
    }
    olhar.consulta = consulta(fstat(olhar.alca, &estado), estado, olhar.identidade);
#else
    olhar.consulta = consulta(stat(nome, &estado), estado, olhar.identidade);
#endif
    return olhar;
}

void esquece(const Olhar& olhar) {
    if (olhar.alca != -1) {
        close(olhar.alca);
    }
}

// Pela alça, /proc/self/fd/N abre o próprio arquivo que olha viu, um arquivo
// comum: esperar ali (sem O_NONBLOCK) é esperar o lease, nunca um
// dispositivo. Sem /proc (ENOENT), a abertura é pelo nome, e sempre sem
// esperar, pois o nome pode levar agora a um dispositivo.
Descritor abre_sem_esvaziar(const Olhar& olhar, const char* nome, Espera espera) {
    if (olhar.consulta == Consulta::ausente) {
        const int criado = open(nome, para_ler_e_gravar | O_NONBLOCK | O_CREAT | O_EXCL, 0666);
        return resultado_da_abertura(acima_dos_padrao(criado));
    }
    const int sem_esperar = espera == Espera::sem_esperar ? O_NONBLOCK : 0;
    if (olhar.alca != -1) {
        const int aberto =
            open(caminho_da_alca(olhar.alca).data(), para_ler_e_gravar | sem_esperar);
        if (aberto != -1 || errno != ENOENT) {
            return resultado_da_abertura(acima_dos_padrao(aberto));
        }
    }
    const int aberto = open(nome, para_ler_e_gravar | O_NONBLOCK);
    return resultado_da_abertura(acima_dos_padrao(aberto));
}

void pausa() {
    const timespec intervalo{0, 50'000'000};  // 50 ms
    nanosleep(&intervalo, nullptr);
}

bool e_link(const char* nome) {
    struct stat estado {};
    return lstat(nome, &estado) == 0 && S_ISLNK(estado.st_mode);
}

Consulta identifica(int descritor, Identidade& identidade) {
    struct stat estado {};
    return consulta(fstat(descritor, &estado), estado, identidade);
}

Consulta identifica(const char* nome, Identidade& identidade) {
    struct stat estado {};
    return consulta(stat(nome, &estado), estado, identidade);
}

Consulta identifica(Fluxo fluxo, Identidade& identidade) {
    return identifica(fluxo == Fluxo::saida_padrao ? STDOUT_FILENO : STDERR_FILENO, identidade);
}

// Tenta todas sem esperar; se uma está ocupada, solta as outras, espera só
// por ela e tenta todas de novo. Quem toma as duas na ordem inversa (lockf e
// depois flock) nunca fica com uma esperando a outra desta execução.
Pedido trava(int descritor, Espera espera) {
    const Tipo_de_trava* esperada = nullptr;  // a que a última espera deu
    for (;;) {
        const Tipo_de_trava* ocupada = nullptr;
        Pedido resposta = Pedido::atendido;
        for (const Tipo_de_trava& tipo : travas) {
            resposta = tipo.toma(descritor, Espera::sem_esperar);
            if (resposta == Pedido::falhou) {
                return Pedido::falhou;
            }
            if (resposta != Pedido::atendido) {
                ocupada = &tipo;
                break;
            }
        }
        if (ocupada == nullptr) {
            return Pedido::atendido;
        }
        solta_todas(descritor);
        if (espera == Espera::sem_esperar) {
            return resposta;
        }
        // Ocupada logo depois de a espera dá-la, a trava é de uma camada que
        // se contradiz (ocupada sem esperar, livre esperando): uma pausa
        // antes de pedir de novo, e o laço nunca gira sem dormir.
        if (ocupada == esperada) {
            pausa();
        }
        if (ocupada->toma(descritor, Espera::esperando) != Pedido::atendido) {
            return Pedido::falhou;
        }
        esperada = ocupada;
    }
}

// Cada descritor aberto é visto em /proc/self/fd; onde essa lista não
// existe, cada número até o maior que um processo pode ter: os limites de
// agora não bastam, pois quem chamou pode tê-los baixado depois de abrir o
// arquivo acima deles. Esse teto é o fs.nr_open do Linux, 1 << 20 se
// ninguém o mudou (olhar tudo até ele é um fcntl por número, só quando a
// abertura ou a trava encontra outro programa), ou um limite maior que
// ele, nunca além de INT_MAX. As cópias desta execução têm FD_CLOEXEC; a saída e o erro padrão
// ficam de fora: têm as suas próprias regras.
bool fecha_copias_herdadas(const Identidade& arquivo) {
    bool fechou = false;
    const auto confere = [&](int outro) {
        Identidade dele{};
        const int marcas = fcntl(outro, F_GETFD);
        if (outro == STDOUT_FILENO || outro == STDERR_FILENO || marcas == -1 ||
            (marcas & FD_CLOEXEC) != 0 || identifica(outro, dele) != Consulta::achado ||
            !mesmo_arquivo(dele, arquivo)) {
            return;
        }
        close(outro);
        fechou = true;
    };
    if (DIR* const abertos = opendir("/proc/self/fd")) {
        while (const dirent* entrada = readdir(abertos)) {
            int outro = -1;
            const char* const fim = entrada->d_name + std::strlen(entrada->d_name);
            if (std::from_chars(entrada->d_name, fim, outro).ptr == fim &&
                outro != dirfd(abertos)) {
                confere(outro);
            }
        }
        closedir(abertos);
        return fechou;
    }
    struct rlimit limite {};
    const auto finito = [](rlim_t valor) { return valor == RLIM_INFINITY ? rlim_t{0} : valor; };
    const rlim_t teto = rlim_t{1} << 20;
    // Um descritor é um int: nenhum número além de INT_MAX chega a fcntl.
    const rlim_t ate =
        std::min(getrlimit(RLIMIT_NOFILE, &limite) == 0
                     ? std::max({teto, finito(limite.rlim_cur), finito(limite.rlim_max)})
                     : teto,
                 rlim_t{INT_MAX} + 1);
    confere(STDIN_FILENO);
    for (rlim_t outro = STDERR_FILENO + 1; outro < ate; ++outro) {
        confere(static_cast<int>(outro));
    }
    return fechou;
}

std::FILE* fluxo_de(int descritor) {
    if (fcntl(descritor, F_SETFL, 0) != 0) {
        return nullptr;
    }
    return fdopen(descritor, "w+b");
}

long long tamanho_de(std::FILE* arquivo) {
    struct stat estado {};
    return fstat(fileno(arquivo), &estado) == 0 ? static_cast<long long>(estado.st_size) : -1;
}

bool corta(std::FILE* arquivo, long long tamanho) {
    return ftruncate(fileno(arquivo), static_cast<off_t>(tamanho)) == 0;
}

void fecha_descritor(int descritor) {
    close(descritor);
}

// No macOS, fsync entrega os dados ao disco mas não os tira da memória do
// próprio disco; F_FULLFSYNC tira. Só um sistema de arquivos que não o tem
// (ENOTSUP, EOPNOTSUPP, EINVAL, ENOTTY) fica com fsync; um erro de E/S é
// falha. As duas chamadas, de novo quando um sinal as interrompe.
bool leva_ao_disco(std::FILE* arquivo) {
    const int descritor = fileno(arquivo);
#ifdef F_FULLFSYNC
    if (sem_interrupcao([descritor] { return fcntl(descritor, F_FULLFSYNC); }) == 0) {
        return true;
    }
    if (errno != ENOTSUP && errno != EOPNOTSUPP && errno != EINVAL && errno != ENOTTY) {
        return false;
    }
#endif
    return sem_interrupcao([descritor] { return fsync(descritor); }) == 0;
}

}  // namespace sistema
