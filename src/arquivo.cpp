#include "arquivo.h"

#include <cerrno>

// Cada sistema dá as mesmas peças, usadas por abre_arquivo e fecha_arquivo no
// fim deste arquivo: abre_sem_esvaziar; prepara, que confere que a saída
// padrão não é o arquivo, trava o arquivo e só então o esvazia; fluxo_de;
// fecha_descritor; e leva_ao_disco.

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

static HANDLE manipulador(int descritor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descritor));
}

static bool eh_disco(int descritor) {
    return GetFileType(manipulador(descritor)) == FILE_TYPE_DISK;
}

// O mesmo arquivo: mesmo volume e mesmo índice de arquivo.
static bool mesmo_arquivo(HANDLE um, HANDLE outro) {
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return GetFileInformationByHandle(um, &a) && GetFileInformationByHandle(outro, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

static Abertura prepara(int descritor) {
    const HANDLE dados = manipulador(descritor);
    const HANDLE saida = GetStdHandle(STD_OUTPUT_HANDLE);
    if (saida != nullptr && saida != INVALID_HANDLE_VALUE && mesmo_arquivo(dados, saida)) {
        return Abertura::saida_padrao_eh_o_arquivo;
    }
    OVERLAPPED inicio{};
    if (!LockFileEx(dados, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &inicio)) {
        const DWORD erro = GetLastError();
        if (erro != ERROR_NOT_SUPPORTED && erro != ERROR_INVALID_FUNCTION) {
            return Abertura::falhou;
        }
    }
    if (eh_disco(descritor) && _chsize_s(descritor, 0) != 0) {
        return Abertura::falhou;
    }
    return Abertura::aberto;
}

static int abre_sem_esvaziar(const char* nome) {
    return _open(nome, _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

static std::FILE* fluxo_de(int descritor) {
    return _fdopen(descritor, "w+b");
}

static void fecha_descritor(int descritor) {
    _close(descritor);
}

static bool leva_ao_disco(std::FILE* arquivo) {
    const int descritor = _fileno(arquivo);
    return !eh_disco(descritor) || _commit(descritor) == 0;
}

#else

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Com um descritor padrão fechado, o arquivo recebe o número dele e o texto
// do console iria parar no arquivo: o arquivo passa a um número acima de 2 e
// o descritor padrão volta a ficar fechado, e escrever nele falha.
static int acima_dos_padrao(int descritor) {
    if (descritor == -1 || descritor > STDERR_FILENO) {
        return descritor;
    }
    const int acima = fcntl(descritor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(descritor);
    return acima;
}

// Espera a trava exclusiva do arquivo. Um sistema de arquivos sem travas
// (alguns de rede ou FUSE) não impede a execução.
static bool trava(int descritor) {
    while (flock(descritor, LOCK_EX) != 0) {
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

static Abertura prepara(int descritor) {
    struct stat dados {};
    struct stat saida {};
    if (fstat(descritor, &dados) != 0) {
        return Abertura::falhou;
    }
    if (fstat(STDOUT_FILENO, &saida) == 0) {
        if (saida.st_dev == dados.st_dev && saida.st_ino == dados.st_ino) {
            return Abertura::saida_padrao_eh_o_arquivo;
        }
    } else if (errno != EBADF) {
        return Abertura::falhou;
    }
    if (!trava(descritor) || (S_ISREG(dados.st_mode) && ftruncate(descritor, 0) != 0)) {
        return Abertura::falhou;
    }
    return Abertura::aberto;
}

// Sem O_TRUNC: o arquivo só é esvaziado depois de travado e conferido.
static int abre_sem_esvaziar(const char* nome) {
    return acima_dos_padrao(open(nome, O_RDWR | O_CREAT | O_CLOEXEC, 0666));
}

static std::FILE* fluxo_de(int descritor) {
    return fdopen(descritor, "w+b");
}

static void fecha_descritor(int descritor) {
    close(descritor);
}

static bool leva_ao_disco(std::FILE* arquivo) {
    // EINVAL e EROFS: um arquivo que não se leva ao disco, como um dispositivo.
    return fsync(fileno(arquivo)) == 0 || errno == EINVAL || errno == EROFS;
}

#endif

Abertura abre_arquivo(const char* nome, std::FILE*& arquivo) {
    const int descritor = abre_sem_esvaziar(nome);
    if (descritor == -1) {
        return Abertura::falhou;
    }
    Abertura resultado = prepara(descritor);
    if (resultado == Abertura::aberto) {
        arquivo = fluxo_de(descritor);
        if (arquivo != nullptr) {
            return Abertura::aberto;
        }
        resultado = Abertura::falhou;
    }
    fecha_descritor(descritor);
    return resultado;
}

bool fecha_arquivo(std::FILE* arquivo) {
    const bool gravado = std::fflush(arquivo) == 0 && leva_ao_disco(arquivo);
    return std::fclose(arquivo) == 0 && gravado;
}
