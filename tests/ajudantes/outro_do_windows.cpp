// Outro programa do Windows com o arquivo, ao lado da execução, sob o mesmo
// Wine (falhas_do_windows/travas.sh e falhas/agitados.sh). Cria o arquivo
// COMECOU do ambiente, se dado, logo ao começar (quem o roda sabe que o
// Wine o começou), e PRONTO quando já tem o arquivo, ou depois da primeira
// volta:
//
//   outro_do_windows trava ARQUIVO PRONTO     a trava (LockFileEx) do arquivo
//                                             inteiro até o fim da entrada
//                                             padrão, ou até ser morto
//   outro_do_windows aberto ARQUIVO PRONTO    o mesmo, com o arquivo aberto
//                                             sem partilhar a escrita, como
//                                             uma planilha o tem
//   outro_do_windows agita_trava ARQUIVO SEGUNDOS PRONTO  toma e solta a
//                                             trava sem pausa, por SEGUNDOS
//   outro_do_windows agita_aberto ARQUIVO SEGUNDOS PRONTO  abre sem partilhar
//                                             a escrita e fecha, sem pausa
//
// Sai com 2, dizendo o quê, se algo dele mesmo falhou.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void falha(const char* o_que) {
    std::fprintf(stderr, "outro_do_windows: %s (erro %lu)\n", o_que, GetLastError());
    std::exit(2);
}

HANDLE abre(const char* nome, bool partilha_a_escrita) {
    return CreateFileA(nome, GENERIC_READ | GENERIC_WRITE,
                       partilha_a_escrita ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void pronto(const char* nome) {
    const HANDLE arquivo =
        CreateFileA(nome, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        falha("não criou o arquivo de pronto");
    }
    CloseHandle(arquivo);
}

bool trava(HANDLE arquivo, DWORD modo) {
    OVERLAPPED inicio{};
    return LockFileEx(arquivo, modo, 0, MAXDWORD, MAXDWORD, &inicio) != 0;
}

void destrava(HANDLE arquivo) {
    OVERLAPPED inicio{};
    UnlockFileEx(arquivo, 0, MAXDWORD, MAXDWORD, &inicio);
}

// Até o fim da entrada padrão.
void espera_o_fim_da_entrada() {
    char lixo[64];
    DWORD lidos = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), lixo, sizeof lixo, &lidos, nullptr) != 0 &&
           lidos > 0) {
    }
}

int tem(const char* nome, const char* nome_do_pronto, bool travado) {
    const HANDLE arquivo = abre(nome, travado);
    if (arquivo == INVALID_HANDLE_VALUE) {
        falha("não abriu o arquivo");
    }
    if (travado && !trava(arquivo, LOCKFILE_EXCLUSIVE_LOCK)) {
        falha("não travou o arquivo");
    }
    pronto(nome_do_pronto);
    espera_o_fim_da_entrada();
    if (travado) {
        destrava(arquivo);
    }
    CloseHandle(arquivo);
    return 0;
}

// Cada volta é um instante em que o arquivo parece livre, e logo não é mais.
int agita(const char* nome, DWORD segundos, const char* nome_do_pronto, bool travado) {
    const ULONGLONG fim = GetTickCount64() + 1000ULL * segundos;
    HANDLE arquivo = travado ? abre(nome, true) : INVALID_HANDLE_VALUE;
    if (travado && arquivo == INVALID_HANDLE_VALUE) {
        falha("não abriu o arquivo");
    }
    for (bool primeira = true; GetTickCount64() < fim; primeira = false) {
        if (travado) {
            if (trava(arquivo, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) {
                destrava(arquivo);
            }
        } else {
            arquivo = abre(nome, false);
            if (arquivo != INVALID_HANDLE_VALUE) {
                CloseHandle(arquivo);
            }
        }
        if (primeira) {
            pronto(nome_do_pronto);
        }
    }
    if (travado) {
        CloseHandle(arquivo);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* comecou = std::getenv("COMECOU"); comecou != nullptr && *comecou != '\0') {
        if (std::FILE* marca = std::fopen(comecou, "w")) {
            std::fclose(marca);
        }
    }
    const std::string modo = argc > 1 ? argv[1] : "";
    if ((modo == "trava" || modo == "aberto") && argc == 4) {
        return tem(argv[2], argv[3], modo == "trava");
    }
    if ((modo == "agita_trava" || modo == "agita_aberto") && argc == 5) {
        return agita(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)), argv[4],
                     modo == "agita_trava");
    }
    std::fprintf(stderr,
                 "uso: outro_do_windows trava|aberto ARQUIVO PRONTO\n"
                 "     outro_do_windows agita_trava|agita_aberto ARQUIVO SEGUNDOS PRONTO\n");
    return 2;
}
