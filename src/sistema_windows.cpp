// As peças de sistema.h para o Windows. Compiladas com o MinGW-w64 e
// testadas sob o Wine; num Windows de verdade só se espera o mesmo, pelo que
// a documentação das chamadas diz.

#include "sistema.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>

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

}  // namespace

bool e_console(Fluxo fluxo) {
    DWORD modo = 0;
    return GetConsoleMode(padrao(fluxo), &modo) != 0;
}

namespace {

// Os bytes de um pedaço da escrita, que cabe nos buffers da pilha: cada byte
// dá no máximo uma unidade UTF-16 (quatro bytes, duas), e cada unidade, com
// o CR de uma quebra de linha, no máximo duas.
constexpr std::size_t bytes_por_pedaco = 512;

bool continuacao(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Onde cortar os bytes pedidos de um texto maior: antes de um byte que começa
// um caractere, ou depois de três bytes de continuação seguidos, que nenhum
// caractere tem mais. Nenhuma sequência, válida ou não, passa por esse
// ponto: converter os pedaços dá o mesmo que converter o texto inteiro.
std::size_t corte(const char* texto, std::size_t pedidos) {
    for (std::size_t antes = 0; antes < 4; ++antes) {
        if (!continuacao(texto[pedidos - antes])) {
            return pedidos - antes;
        }
    }
    return pedidos;
}

}  // namespace

// Sem alocar nada, pois a mensagem de memória insuficiente passa por aqui:
// em pedaços cortados entre caracteres, cada um convertido num buffer da
// pilha, e nada passa de uma escrita para a seguinte. Sem
// MB_ERR_INVALID_CHARS, MultiByteToWideChar põe U+FFFD no lugar de cada
// sequência que não é UTF-8, também de um caractere que o texto deixa pela
// metade no fim. Cada quebra de linha vai como CR LF, como um fluxo de texto
// a escreveria.
bool escreve_no_console(Fluxo fluxo, const char* texto, std::size_t bytes) {
    const HANDLE console = padrao(fluxo);
    while (bytes > 0) {
        const std::size_t pedaco =
            bytes <= bytes_por_pedaco ? bytes : corte(texto, bytes_por_pedaco);
        wchar_t largo[bytes_por_pedaco];
        const int unidades = MultiByteToWideChar(CP_UTF8, 0, texto, static_cast<int>(pedaco), largo,
                                                 static_cast<int>(bytes_por_pedaco));
        if (unidades <= 0) {
            return false;
        }
        wchar_t linhas[2 * bytes_por_pedaco];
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
        texto += pedaco;
        bytes -= pedaco;
    }
    return true;
}

void bloqueia_sinais_de_escrita_e_de_lease() {
    // No Windows uma escrita que falha sempre volta como erro, e não há
    // leases.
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
