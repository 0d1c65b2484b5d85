// As peças de sistema.h para o Windows. Compiladas com o MinGW-w64 e
// testadas sob o Wine; num Windows de verdade só se espera o mesmo, pelo que
// a documentação das chamadas diz.

#include "sistema.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace sistema {

namespace {

HANDLE manipulador(int descritor) {
    // O runtime do C dá o manipulador do Windows como um inteiro.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<HANDLE>(_get_osfhandle(descritor));
}

Consulta identifica(HANDLE arquivo, Identidade& identidade) {
    BY_HANDLE_FILE_INFORMATION informacao{};
    if (GetFileInformationByHandle(arquivo, &informacao) == 0) {
        return Consulta::falhou;
    }
    identidade = {informacao.dwVolumeSerialNumber,
                  (std::uint64_t{informacao.nFileIndexHigh} << 32) | informacao.nFileIndexLow,
                  GetFileType(arquivo) == FILE_TYPE_DISK &&
                      (informacao.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
    return Consulta::achado;
}

// Com um fluxo padrão fechado, _open daria o número dele ao arquivo, e o
// texto do console iria parar no arquivo: como no POSIX, o arquivo passa a um
// número acima de 2, por uma cópia não herdável do manipulador, e o número
// padrão volta a ficar livre.
int acima_dos_padrao(int descritor) {
    if (descritor == -1 || descritor > 2) {
        return descritor;
    }
    HANDLE copia = nullptr;
    int acima = -1;
    if (DuplicateHandle(GetCurrentProcess(), manipulador(descritor), GetCurrentProcess(), &copia, 0,
                        FALSE, DUPLICATE_SAME_ACCESS) != 0) {
        const int numero =
            _open_osfhandle(reinterpret_cast<intptr_t>(copia), _O_RDWR | _O_BINARY | _O_NOINHERIT);
        if (numero == -1) {
            CloseHandle(copia);
        } else {
            acima = acima_dos_padrao(numero);
        }
    }
    _close(descritor);
    return acima;
}

HANDLE padrao(Fluxo fluxo) {
    return GetStdHandle(fluxo == Fluxo::saida_padrao ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Quantos bytes vão até o fim do último caractere UTF-8 inteiro dos bytes
// dados: um caractere que começa nos últimos três bytes e não termina neles
// fica de fora. Bytes que não são UTF-8 vão como estão.
std::size_t ate_caractere_inteiro(const char* texto, std::size_t bytes) {
    for (std::size_t inicio = bytes; inicio > 0 && bytes - inicio < 4;) {
        const auto byte = static_cast<unsigned char>(texto[--inicio]);
        if ((byte & 0xC0U) != 0x80U) {
            const std::size_t tamanho = byte >= 0xF0U   ? 4
                                        : byte >= 0xE0U ? 3
                                        : byte >= 0xC0U ? 2
                                                        : 1;
            return inicio + tamanho <= bytes ? bytes : inicio;
        }
    }
    return bytes;
}

// Os bytes de um caractere que a última escrita num console deixou pela
// metade, de cada fluxo, à espera do resto.
struct Pendente {
    char bytes[4];
    std::size_t quantos;
};
Pendente pendentes[std::size(fluxos_do_console)]{};

// Um pedaço de UTF-8 de caracteres inteiros, em UTF-16, no console, com cada
// quebra de linha como CR LF, como um fluxo de texto a escreveria.
bool escreve_pedaco(HANDLE console, const char* texto, std::size_t bytes) {
    wchar_t largo[4096];
    wchar_t linhas[2 * std::size(largo)];
    if (bytes == 0) {
        return true;
    }
    const int unidades = MultiByteToWideChar(CP_UTF8, 0, texto, static_cast<int>(bytes), largo,
                                             static_cast<int>(std::size(largo)));
    if (unidades <= 0) {
        return false;
    }
    DWORD total = 0;
    for (int i = 0; i < unidades; ++i) {
        if (largo[i] == L'\n') {
            linhas[total++] = L'\r';
        }
        linhas[total++] = largo[i];
    }
    for (DWORD escritas = 0, feitas = 0; feitas < total; feitas += escritas) {
        if (WriteConsoleW(console, linhas + feitas, total - feitas, &escritas, nullptr) == 0 ||
            escritas == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool e_console(Fluxo fluxo) {
    DWORD modo = 0;
    return GetConsoleMode(padrao(fluxo), &modo) != 0;
}

// Em pedaços de até 4096 bytes, que um console antigo aceita de uma vez, cada
// um até o fim de um caractere; o que fica de um caractere pela metade no fim
// espera a escrita seguinte.
bool escreve_no_console(Fluxo fluxo, const char* texto, std::size_t bytes) {
    const HANDLE console = padrao(fluxo);
    Pendente& pendente = pendentes[static_cast<unsigned>(fluxo)];
    char pedaco[4096];
    bool escrito = true;
    while (bytes > 0) {
        std::memcpy(pedaco, pendente.bytes, pendente.quantos);
        const std::size_t novos = std::min(bytes, sizeof pedaco - pendente.quantos);
        std::memcpy(pedaco + pendente.quantos, texto, novos);
        texto += novos;
        bytes -= novos;
        const std::size_t todos = pendente.quantos + novos;
        const std::size_t inteiros = ate_caractere_inteiro(pedaco, todos);
        pendente.quantos = todos - inteiros;
        std::memcpy(pendente.bytes, pedaco + inteiros, pendente.quantos);
        escrito = escreve_pedaco(console, pedaco, inteiros) && escrito;
    }
    return escrito;
}

void ignora_sinais_de_escrita() {
    // No Windows uma escrita que falha sempre volta como erro.
}

// Sem alça: no Windows o nome só leva a arquivos e diretórios (um cano tem
// nome só em \\.\pipe\), e o runtime do C abre sem permitir a outros apagar
// ou trocar o arquivo aberto.
Olhar olha(const char* nome) {
    Olhar olhar{Consulta::falhou, {}, -1};
    olhar.consulta = identifica(nome, olhar.identidade);
    return olhar;
}

void esquece(const Olhar& /*olhar*/) {}

// Outro programa que tem o arquivo aberto sem partilhar a escrita (planilhas
// e muitos editores fazem assim), ou travado, impede a abertura enquanto o
// tem: não há como esperar no sistema, e cada tentativa é sem esperar. O
// runtime do C guarda em _doserrno o erro do Windows.
Descritor abre_sem_esvaziar(const Olhar& olhar, const char* nome, Espera /*espera*/) {
    const bool criando = olhar.consulta == Consulta::ausente;
    const int modo = _O_RDWR | _O_BINARY | _O_NOINHERIT | (criando ? _O_CREAT | _O_EXCL : 0);
    const int descritor = _open(nome, modo, _S_IREAD | _S_IWRITE);
    if (descritor != -1) {
        const int acima = acima_dos_padrao(descritor);
        return {acima == -1 ? Pedido::falhou : Pedido::atendido, acima, false, false};
    }
    const unsigned long erro = _doserrno;
    const bool ocupado = erro == ERROR_SHARING_VIOLATION || erro == ERROR_LOCK_VIOLATION;
    return {ocupado ? Pedido::ocupado : Pedido::falhou, -1, erro == ERROR_FILE_EXISTS,
            !criando && (erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND)};
}

void pausa() {
    Sleep(50);
}

bool e_link(const char* nome) {
    const DWORD atributos = GetFileAttributesA(nome);
    return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

Consulta identifica(int descritor, Identidade& identidade) {
    const HANDLE arquivo = manipulador(descritor);
    if (GetFileType(arquivo) != FILE_TYPE_DISK) {
        // Um console, um cano ou um dispositivo: nada a identificar.
        identidade = {0, 0, false};
        return arquivo == INVALID_HANDLE_VALUE ? Consulta::falhou : Consulta::achado;
    }
    return identifica(arquivo, identidade);
}

Consulta identifica(const char* nome, Identidade& identidade) {
    // Sem pedir acesso algum: só para saber qual arquivo é.
    const HANDLE arquivo =
        CreateFileA(nome, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        const DWORD erro = GetLastError();
        return erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND ? Consulta::ausente
                                                                            : Consulta::falhou;
    }
    const Consulta resultado = identifica(arquivo, identidade);
    CloseHandle(arquivo);
    return resultado;
}

Consulta identifica(Fluxo fluxo, Identidade& identidade) {
    const HANDLE console =
        GetStdHandle(fluxo == Fluxo::saida_padrao ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (console == nullptr || console == INVALID_HANDLE_VALUE ||
        GetFileType(console) != FILE_TYPE_DISK) {
        return Consulta::ausente;
    }
    return identifica(console, identidade) == Consulta::achado ? Consulta::achado
                                                               : Consulta::ausente;
}

// Uma trava só, que todo programa do Windows respeita.
Pedido trava(int descritor, Espera espera) {
    OVERLAPPED inicio{};
    const DWORD modo =
        LOCKFILE_EXCLUSIVE_LOCK | (espera == Espera::esperando ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(manipulador(descritor), modo, 0, MAXDWORD, MAXDWORD, &inicio) != 0) {
        return Pedido::atendido;
    }
    const DWORD erro = GetLastError();
    if (erro == ERROR_NOT_SUPPORTED || erro == ERROR_INVALID_FUNCTION) {
        return Pedido::atendido;
    }
    // Só a tentativa sem esperar diz ocupado; a que espera e falha, falhou.
    const bool ocupado = erro == ERROR_LOCK_VIOLATION || erro == ERROR_IO_PENDING;
    return espera == Espera::sem_esperar && ocupado ? Pedido::ocupado : Pedido::falhou;
}

bool fecha_copias_herdadas(const Identidade& /*arquivo*/) {
    return false;
}

std::FILE* fluxo_de(int descritor) {
    return _fdopen(descritor, "w+b");
}

long long tamanho_de(std::FILE* arquivo) {
    return _filelengthi64(_fileno(arquivo));
}

bool corta(std::FILE* arquivo, long long tamanho) {
    return _chsize_s(_fileno(arquivo), tamanho) == 0;
}

void fecha_descritor(int descritor) {
    _close(descritor);
}

bool leva_ao_disco(std::FILE* arquivo) {
    return _commit(_fileno(arquivo)) == 0;
}

}  // namespace sistema
