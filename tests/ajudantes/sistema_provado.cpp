// A camada do Windows (src/sistema_windows.cpp) com cada chamada ao Windows
// e ao runtime do C trocada por uma que conta, registra e pode falhar, e o
// alocador que pode faltar: o programa de funcionario_provado.exe, que só os
// testes compilam. O programa que se distribui não tem nada disto, nem lê
// o ambiente.
//
// No ambiente (do Wine), todos opcionais:
//   FALHA_CHAMADA=NOME FALHA_NA=N FALHA_ERRO=E  a N-ésima chamada a NOME
//       (contada de 1) falha com o erro E do Windows (SetLastError e
//       _doserrno); FALHA_ERRO_SEGUINTE=E, a chamada seguinte a NOME também
//   CHAMADAS=ARQUIVO         o nome de cada chamada, uma linha por vez, na
//                            hora (também de uma execução que termina por
//                            _Exit)
//   NO_CONSOLE=ARQUIVO       o que chega a WriteConsoleW, em UTF-16LE
//   FALHA_NA_ALOCACAO=N      da N-ésima alocação de main (malloc, calloc,
//                            realloc e, por elas, operator new) em diante,
//                            toda alocação falha, como com a memória esgotada
//   CONTAGEM_DE_ALOCACOES=ARQUIVO  no fim, quantas alocações houve
//   COMECOU=ARQUIVO          criado na primeira chamada de main: quem roda
//                            sabe que o Wine começou o programa
//   SEM_BUFFER=1             a saída padrão sem buffer: cada escrita vai na
//                            hora, e falha na hora
//   FECHADOS=NUMEROS         os descritores do runtime do C com esses
//                            algarismos (0, 1, 2) fechados antes de tudo,
//                            como um programa que os fechou: o próximo _open
//                            reusaria o menor
// Nada aqui aloca memória: as contagens e os registros vão por chamadas do
// Windows e buffers fixos.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace provado {

namespace {

// O valor de uma variável do ambiente, ou vazio.
bool ambiente(const char* nome, char (&valor)[MAX_PATH]) {
    const DWORD tamanho = GetEnvironmentVariableA(nome, valor, MAX_PATH);
    return tamanho > 0 && tamanho < MAX_PATH;
}

unsigned long numero(const char* nome, unsigned long sem_ela) {
    char valor[MAX_PATH];
    return ambiente(nome, valor) ? std::strtoul(valor, nullptr, 10) : sem_ela;
}

void acrescenta(const char* variavel, const void* bytes, DWORD tamanho) {
    char nome[MAX_PATH];
    if (!ambiente(variavel, nome)) {
        return;
    }
    const HANDLE arquivo = CreateFileA(nome, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD escritos = 0;
    WriteFile(arquivo, bytes, tamanho, &escritos, nullptr);
    CloseHandle(arquivo);
}

// As chamadas que se contam, na ordem em que aparecem na camada.
enum Chamada {
    c_get_osfhandle,
    cGetFileInformationByHandle,
    cGetFileType,
    cDuplicateHandle,
    c_open_osfhandle,
    c_close,
    cGetStdHandle,
    cMultiByteToWideChar,
    cWriteConsoleW,
    c_open,
    cGetFileAttributesA,
    cCreateFileA,
    cCloseHandle,
    cLockFileEx,
    c_fdopen,
    c_filelengthi64,
    c_chsize_s,
    c_commit,
    chamadas,
};
constexpr const char* nomes[chamadas] = {
    "_get_osfhandle",
    "GetFileInformationByHandle",
    "GetFileType",
    "DuplicateHandle",
    "_open_osfhandle",
    "_close",
    "GetStdHandle",
    "MultiByteToWideChar",
    "WriteConsoleW",
    "_open",
    "GetFileAttributesA",
    "CreateFileA",
    "CloseHandle",
    "LockFileEx",
    "_fdopen",
    "_filelengthi64",
    "_chsize_s",
    "_commit",
};
unsigned long contagens[chamadas];

struct Falha {
    bool lida;
    int chamada;  // chamadas: nenhuma
    unsigned long na;
    unsigned long erro;
    unsigned long erro_seguinte;  // 0: a seguinte não falha
};
Falha falha{};

// A primeira chamada contada é a primeira de main: as alocações de antes
// são as da partida do runtime do C, que não confere nenhuma.
bool em_main = false;

const Falha& a_falha() {
    if (!falha.lida) {
        falha.lida = true;
        em_main = true;
        acrescenta("COMECOU", "", 0);
        falha.chamada = chamadas;
        char nome[MAX_PATH];
        if (ambiente("FALHA_CHAMADA", nome)) {
            for (int chamada = 0; chamada < chamadas; ++chamada) {
                if (std::strcmp(nome, nomes[chamada]) == 0) {
                    falha.chamada = chamada;
                }
            }
        }
        falha.na = numero("FALHA_NA", 1);
        falha.erro = numero("FALHA_ERRO", ERROR_GEN_FAILURE);
        falha.erro_seguinte = numero("FALHA_ERRO_SEGUINTE", 0);
        // Antes de qualquer texto: a primeira chamada é a de console::prepara.
        if (numero("SEM_BUFFER", 0) != 0) {
            std::setvbuf(stdout, nullptr, _IONBF, 0);
        }
        if (ambiente("FECHADOS", nome)) {
            for (const char* algarismo = nome; *algarismo != '\0'; ++algarismo) {
                _close(*algarismo - '0');
            }
        }
    }
    return falha;
}

// Conta a chamada; o erro com que ela falha agora, ou 0.
unsigned long falha_agora(Chamada chamada) {
    const Falha& pedida = a_falha();
    const unsigned long vez = ++contagens[chamada];
    char linha[64];
    const int bytes = std::snprintf(linha, sizeof linha, "%s\n", nomes[chamada]);
    acrescenta("CHAMADAS", linha, static_cast<DWORD>(bytes));
    if (pedida.chamada != chamada) {
        return 0;
    }
    if (vez == pedida.na) {
        return pedida.erro;
    }
    return vez == pedida.na + 1 ? pedida.erro_seguinte : 0;
}

// Uma falha do runtime do C: errno e o erro do Windows em _doserrno.
int falha_do_c(unsigned long erro) {
    _doserrno = erro;
    errno = erro == ERROR_FILE_EXISTS                                         ? EEXIST
            : erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND    ? ENOENT
            : erro == ERROR_SHARING_VIOLATION || erro == ERROR_LOCK_VIOLATION ? EACCES
                                                                              : EIO;
    return errno;
}

}  // namespace

intptr_t get_osfhandle(int descritor) {
    if (const unsigned long erro = falha_agora(c_get_osfhandle)) {
        falha_do_c(erro);
        return -1;
    }
    return _get_osfhandle(descritor);
}

BOOL get_file_information_by_handle(HANDLE arquivo, LPBY_HANDLE_FILE_INFORMATION informacao) {
    if (const unsigned long erro = falha_agora(cGetFileInformationByHandle)) {
        SetLastError(erro);
        return FALSE;
    }
    return GetFileInformationByHandle(arquivo, informacao);
}

DWORD get_file_type(HANDLE arquivo) {
    if (const unsigned long erro = falha_agora(cGetFileType)) {
        SetLastError(erro);
        return FILE_TYPE_UNKNOWN;
    }
    return GetFileType(arquivo);
}

BOOL duplicate_handle(HANDLE de, HANDLE origem, HANDLE para, LPHANDLE copia, DWORD acesso,
                      BOOL herdavel, DWORD opcoes) {
    if (const unsigned long erro = falha_agora(cDuplicateHandle)) {
        SetLastError(erro);
        return FALSE;
    }
    return DuplicateHandle(de, origem, para, copia, acesso, herdavel, opcoes);
}

int open_osfhandle(intptr_t manipulador, int modo) {
    if (const unsigned long erro = falha_agora(c_open_osfhandle)) {
        falha_do_c(erro);
        return -1;
    }
    return _open_osfhandle(manipulador, modo);
}

int close(int descritor) {
    if (const unsigned long erro = falha_agora(c_close)) {
        _close(descritor);
        falha_do_c(erro);
        return -1;
    }
    return _close(descritor);
}

HANDLE get_std_handle(DWORD qual) {
    if (const unsigned long erro = falha_agora(cGetStdHandle)) {
        SetLastError(erro);
        return INVALID_HANDLE_VALUE;
    }
    return GetStdHandle(qual);
}

int multi_byte_to_wide_char(UINT pagina, DWORD opcoes, LPCCH texto, int bytes, LPWSTR largo,
                            int unidades) {
    if (const unsigned long erro = falha_agora(cMultiByteToWideChar)) {
        SetLastError(erro);
        return 0;
    }
    return MultiByteToWideChar(pagina, opcoes, texto, bytes, largo, unidades);
}

BOOL write_console_w(HANDLE console, const VOID* texto, DWORD unidades, LPDWORD escritas,
                     LPVOID reservado) {
    if (const unsigned long erro = falha_agora(cWriteConsoleW)) {
        SetLastError(erro);
        return FALSE;
    }
    const BOOL escreveu = WriteConsoleW(console, texto, unidades, escritas, reservado);
    if (escreveu != 0) {
        acrescenta("NO_CONSOLE", texto, *escritas * static_cast<DWORD>(sizeof(wchar_t)));
    }
    return escreveu;
}

int open(const char* nome, int modo, int permissao) {
    if (const unsigned long erro = falha_agora(c_open)) {
        falha_do_c(erro);
        return -1;
    }
    return _open(nome, modo, permissao);
}

DWORD get_file_attributes_a(LPCSTR nome) {
    if (const unsigned long erro = falha_agora(cGetFileAttributesA)) {
        SetLastError(erro);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesA(nome);
}

HANDLE create_file_a(LPCSTR nome, DWORD acesso, DWORD partilha, LPSECURITY_ATTRIBUTES seguranca,
                     DWORD como, DWORD atributos, HANDLE modelo) {
    if (const unsigned long erro = falha_agora(cCreateFileA)) {
        SetLastError(erro);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(nome, acesso, partilha, seguranca, como, atributos, modelo);
}

BOOL close_handle(HANDLE manipulador) {
    if (const unsigned long erro = falha_agora(cCloseHandle)) {
        CloseHandle(manipulador);
        SetLastError(erro);
        return FALSE;
    }
    return CloseHandle(manipulador);
}

BOOL lock_file_ex(HANDLE arquivo, DWORD modo, DWORD reservado, DWORD baixo, DWORD alto,
                  LPOVERLAPPED inicio) {
    if (const unsigned long erro = falha_agora(cLockFileEx)) {
        SetLastError(erro);
        return FALSE;
    }
    return LockFileEx(arquivo, modo, reservado, baixo, alto, inicio);
}

std::FILE* fdopen(int descritor, const char* modo) {
    if (const unsigned long erro = falha_agora(c_fdopen)) {
        falha_do_c(erro);
        return nullptr;
    }
    return _fdopen(descritor, modo);
}

long long filelengthi64(int descritor) {
    if (const unsigned long erro = falha_agora(c_filelengthi64)) {
        falha_do_c(erro);
        return -1;
    }
    return _filelengthi64(descritor);
}

errno_t chsize_s(int descritor, long long tamanho) {
    if (const unsigned long erro = falha_agora(c_chsize_s)) {
        return falha_do_c(erro);
    }
    return _chsize_s(descritor, tamanho);
}

int commit(int descritor) {
    if (const unsigned long erro = falha_agora(c_commit)) {
        falha_do_c(erro);
        return -1;
    }
    return _commit(descritor);
}

// A contagem das alocações, e a falta de memória a partir de uma delas.
namespace {
unsigned long alocacoes = 0;
unsigned long falta_desde = 0;  // 0: nunca falta
bool alocacao_lida = false;

void registra_as_alocacoes() {
    char valor[MAX_PATH];
    if (ambiente("CONTAGEM_DE_ALOCACOES", valor)) {
        char linha[32];
        const int bytes = std::snprintf(linha, sizeof linha, "%lu\n", alocacoes);
        if (bytes > 0) {
            acrescenta("CONTAGEM_DE_ALOCACOES", linha, static_cast<DWORD>(bytes));
        }
    }
}

bool falta_memoria() {
    if (!em_main) {
        return false;
    }
    if (!alocacao_lida) {
        alocacao_lida = true;
        falta_desde = numero("FALHA_NA_ALOCACAO", 0);
        std::atexit(registra_as_alocacoes);
    }
    ++alocacoes;
    return falta_desde != 0 && alocacoes >= falta_desde;
}
}  // namespace

}  // namespace provado

// As entradas do alocador, trocadas na ligação (-Wl,--wrap): as de verdade
// são __real_*. Os nomes são os que o ligador dá.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __real_malloc(std::size_t tamanho);
extern "C" void* __real_calloc(std::size_t itens, std::size_t tamanho);
extern "C" void* __real_realloc(void* antigo, std::size_t tamanho);

extern "C" void* __wrap_malloc(std::size_t tamanho) {
    if (provado::falta_memoria()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_malloc(tamanho);
}

extern "C" void* __wrap_calloc(std::size_t itens, std::size_t tamanho) {
    if (provado::falta_memoria()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_calloc(itens, tamanho);
}

extern "C" void* __wrap_realloc(void* antigo, std::size_t tamanho) {
    if (provado::falta_memoria()) {
        errno = ENOMEM;
        return nullptr;
    }
    return __real_realloc(antigo, tamanho);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// A camada, com as chamadas trocadas pelas de cima: os nomes são os do
// Windows e do runtime do C, e a camada é incluída, não ligada, para que as
// trocas valham só nela.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#define _get_osfhandle provado::get_osfhandle
#define GetFileInformationByHandle provado::get_file_information_by_handle
#define GetFileType provado::get_file_type
#define DuplicateHandle provado::duplicate_handle
#define _open_osfhandle provado::open_osfhandle
#define _close provado::close
#define GetStdHandle provado::get_std_handle
#define MultiByteToWideChar provado::multi_byte_to_wide_char
#define WriteConsoleW provado::write_console_w
#define _open provado::open
#define GetFileAttributesA provado::get_file_attributes_a
#define CreateFileA provado::create_file_a
#define CloseHandle provado::close_handle
#define LockFileEx provado::lock_file_ex
#define _fdopen provado::fdopen
#define _filelengthi64 provado::filelengthi64
#define _chsize_s provado::chsize_s
#define _commit provado::commit
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#include "sistema_windows.cpp"  // NOLINT(bugprone-suspicious-include)
