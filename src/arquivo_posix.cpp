// As peças de sistema.h para os sistemas POSIX (Linux, macOS, os BSD).

#include "sistema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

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

// Repete a chamada de trava interrompida por um sinal. Um sistema de arquivos
// sem travas (alguns de rede ou FUSE) não impede a execução.
template <typename Chamada>
Trava tenta_travar(Chamada chamada) {
    while (chamada() != 0) {
        if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES) {
            return Trava::ocupada;
        }
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) {
            return Trava::obtida;
        }
        if (errno != EINTR) {
            return Trava::falhou;
        }
    }
    return Trava::obtida;
}

}  // namespace

void ignora_sinais_de_escrita() {
    // Um cano sem leitor e o limite de tamanho de arquivo.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Sem O_TRUNC: o arquivo só é esvaziado depois de travado e conferido. Com
// O_NONBLOCK, um dispositivo que faria esperar (uma porta serial, uma fita)
// não prende a abertura; fluxo_de o tira.
int abre_sem_esvaziar(const char* nome) {
    return acima_dos_padrao(open(nome, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
}

Consulta identifica(int descritor, Identidade& identidade) {
    struct stat estado {};
    return consulta(fstat(descritor, &estado), estado, identidade);
}

Consulta identifica(const char* nome, Identidade& identidade) {
    struct stat estado {};
    return consulta(stat(nome, &estado), estado, identidade);
}

Consulta identifica(Padrao fluxo, Identidade& identidade) {
    return identifica(fluxo == Padrao::saida ? STDOUT_FILENO : STDERR_FILENO, identidade);
}

// As duas travas que outros programas tomam: a de flock (flock(1), flock(2))
// e a de registro do POSIX sobre o arquivo inteiro (fcntl, lockf, os clientes
// de NFS), que não vê a outra. Sempre nessa ordem, para que duas execuções
// nunca esperem uma pela outra com uma trava cada.
Trava trava(int descritor, bool esperando) {
    const Trava por_flock =
        tenta_travar([&] { return flock(descritor, LOCK_EX | (esperando ? 0 : LOCK_NB)); });
    if (por_flock != Trava::obtida) {
        return por_flock;
    }
    struct flock inteiro {};
    inteiro.l_type = F_WRLCK;
    inteiro.l_whence = SEEK_SET;
    return tenta_travar([&] { return fcntl(descritor, esperando ? F_SETLKW : F_SETLK, &inteiro); });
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
