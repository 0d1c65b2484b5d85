// As peças de sistema.h para os sistemas POSIX. Compiladas e testadas no
// Linux (discos locais, tmpfs e um sistema de arquivos FUSE que junta as
// travas como o NFS e o SMB); no macOS e nos BSD só se espera que compilem e
// se comportem igual, pelo que o POSIX e as páginas de manual deles dizem.

#include "sistema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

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

// Repete a chamada interrompida por um sinal. Um sistema de arquivos sem
// travas de um tipo (alguns de rede ou FUSE) não impede a execução; qualquer
// outro erro a impede.
template <typename Chamada>
Pedido pede(Chamada chamada) {
    while (chamada() != 0) {
        if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES) {
            return Pedido::ocupado;
        }
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) {
            return Pedido::atendido;
        }
        if (errno != EINTR) {
            return Pedido::falhou;
        }
    }
    return Pedido::atendido;
}

// As travas que outros programas tomam: a de flock (flock(1), flock(2)) e a
// de registro do POSIX sobre o arquivo inteiro (fcntl, lockf), que no Linux
// não vê a outra num disco local. No NFS, no SMB e em sistemas FUSE as duas
// são uma só tabela de travas de registro, por dono: a de registro é então a
// de descrição de arquivo aberto (OFD), cujo dono é, como o da de flock, o
// próprio arquivo aberto, e as duas desta execução nunca se impedem. Onde não
// há OFD (macOS, os BSD), flock já conflita com fcntl e basta sozinha.
#ifdef F_OFD_SETLK
int por_registro(int descritor, int operacao) {
    struct flock inteiro {};
    inteiro.l_type = (operacao & LOCK_UN) != 0 ? F_UNLCK : F_WRLCK;
    inteiro.l_whence = SEEK_SET;
    return fcntl(descritor, (operacao & LOCK_NB) != 0 ? F_OFD_SETLK : F_OFD_SETLKW, &inteiro);
}
constexpr int (*travas[])(int, int) = {flock, por_registro};
#else
constexpr int (*travas[])(int, int) = {flock};
#endif

void solta(int descritor) {
    for (const auto tipo : travas) {
        tipo(descritor, LOCK_UN | LOCK_NB);
    }
}

}  // namespace

void ignora_sinais_de_escrita() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Sem O_TRUNC: o arquivo só é esvaziado depois de travado e conferido. Com
// O_NONBLOCK, um dispositivo que faria esperar (uma porta serial, uma fita)
// não prende a abertura, e um lease a faz falhar com EWOULDBLOCK em vez de
// esperar que o núcleo o quebre.
Descritor abre_sem_esvaziar(const char* nome) {
    const int descritor =
        acima_dos_padrao(open(nome, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (descritor != -1) {
        return {Pedido::atendido, descritor};
    }
    return {errno == EWOULDBLOCK ? Pedido::ocupado : Pedido::falhou, -1};
}

void pausa() {
    const timespec intervalo{0, 50'000'000};  // 50 ms
    nanosleep(&intervalo, nullptr);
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
    for (;;) {
        int (*ocupada)(int, int) = nullptr;
        for (const auto tipo : travas) {
            const Pedido pedido = pede([&] { return tipo(descritor, LOCK_EX | LOCK_NB); });
            if (pedido == Pedido::falhou) {
                return Pedido::falhou;
            }
            if (pedido == Pedido::ocupado) {
                ocupada = tipo;
                break;
            }
        }
        if (ocupada == nullptr) {
            return Pedido::atendido;
        }
        solta(descritor);
        if (espera == Espera::sem_esperar) {
            return Pedido::ocupado;
        }
        if (pede([&] { return ocupada(descritor, LOCK_EX); }) == Pedido::falhou) {
            return Pedido::falhou;
        }
    }
}

std::FILE* fluxo_de(int descritor) {
    if (fcntl(descritor, F_SETFL, 0) != 0) {
        return nullptr;
    }
    return fdopen(descritor, "w+b");
}

bool esvazia(int descritor) {
    return ftruncate(descritor, 0) == 0;
}

void fecha_descritor(int descritor) {
    close(descritor);
}

bool leva_ao_disco(std::FILE* arquivo) {
    return fsync(fileno(arquivo)) == 0;
}

}  // namespace sistema
