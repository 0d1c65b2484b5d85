// Lançador dos testes do Windows: roda o programa com o funcionario.dat do
// diretório atual no lugar de um fluxo do console, ou tomado por outro
// processo, o que um redirecionamento feito pelo shell do Linux sob o Wine
// não permite (o programa não recebe as informações do arquivo).
//
//   lancador saida PROGRAMA   a saída padrão do programa é o arquivo
//   lancador erro PROGRAMA    o erro padrão do programa é o arquivo
//   lancador outro PROGRAMA   a saída padrão do programa é outro arquivo em
//                             disco, no mesmo volume; no fim, o lançador a
//                             copia para a sua
//   lancador trava PROGRAMA   o arquivo travado (LockFileEx) até o programa
//                             dizer que espera; confere que, enquanto isso,
//                             nada saiu e o arquivo não mudou; então o solta
//   lancador aberto PROGRAMA  o mesmo, com o arquivo aberto sem partilhar a
//                             escrita, como uma planilha o tem, em vez de
//                             travado
//   lancador erro_aberto PROGRAMA  o erro padrão do programa é o arquivo, que
//                             o lançador tem aberto sem partilhar a escrita:
//                             a abertura fica ocupada, e o aviso de espera
//                             iria para o arquivo
//   lancador cano_fechado PROGRAMA  a saída padrão do programa é um cano do
//                             Windows (CreatePipe) cuja leitura o lançador
//                             já fechou
//   lancador sem_entrada|sem_saida|sem_erro|sem_os_tres PROGRAMA  o programa
//                             começa sem esse fluxo padrão (um manipulador
//                             nulo), como um serviço ou um programa sem
//                             console o começa
//   lancador fluxos SAIDA ERRO PROGRAMA  a saída e o erro padrão, cada um:
//                             herda (o do lançador), nulo, dados (o
//                             funcionario.dat, acrescentado, como >>), vazio
//                             (o funcionario.dat esvaziado, como >), log (o
//                             saida.log, acrescentado) ou, o erro, igual (o
//                             mesmo manipulador da saída, como 2>&1)
//
// Sai com o código do programa, ou com 2 se algo do próprio lançador falhou,
// dizendo o quê no erro padrão.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void falha(const char* o_que) {
    std::fprintf(stderr, "lancador: %s (erro %lu)\n", o_que, GetLastError());
    std::exit(2);
}

HANDLE abre(const char* nome, bool herdavel, DWORD partilha = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    SECURITY_ATTRIBUTES herda{sizeof herda, nullptr, herdavel ? TRUE : FALSE};
    const HANDLE arquivo = CreateFileA(nome, GENERIC_READ | GENERIC_WRITE, partilha, &herda,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        falha("não abriu um arquivo");
    }
    return arquivo;
}

std::string le_tudo(HANDLE de) {
    std::string texto;
    char pedaco[4096];
    DWORD lidos = 0;
    while (ReadFile(de, pedaco, sizeof pedaco, &lidos, nullptr) != 0 && lidos > 0) {
        texto.append(pedaco, lidos);
    }
    return texto;
}

std::string conteudo(HANDLE dados) {
    SetFilePointer(dados, 0, nullptr, FILE_BEGIN);
    return le_tudo(dados);
}

void cano(HANDLE& leitura, HANDLE& escrita) {
    SECURITY_ATTRIBUTES herda{sizeof herda, nullptr, TRUE};
    if (CreatePipe(&leitura, &escrita, &herda, 1 << 16) == 0) {
        falha("não criou um cano");
    }
    SetHandleInformation(leitura, HANDLE_FLAG_INHERIT, 0);
}

PROCESS_INFORMATION inicia(const char* programa, STARTUPINFOA& inicio) {
    // Sob o Wine, com outros processos começando ao mesmo tempo,
    // CreateProcess às vezes falha com ERROR_INTERNAL_ERROR: de novo, um
    // pouco depois, algumas vezes.
    for (int tentativa = 1;; ++tentativa) {
        std::string linha = programa;
        PROCESS_INFORMATION processo{};
        if (CreateProcessA(programa, linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &inicio, &processo) != 0) {
            return processo;
        }
        const DWORD motivo = GetLastError();
        if (tentativa == 10 || motivo == ERROR_FILE_NOT_FOUND || motivo == ERROR_PATH_NOT_FOUND ||
            motivo == ERROR_BAD_EXE_FORMAT || motivo == ERROR_ACCESS_DENIED) {
            falha("não iniciou o programa");
        }
        Sleep(100 * static_cast<DWORD>(tentativa));
    }
}

PROCESS_INFORMATION inicia(const char* programa, HANDLE saida, HANDLE erro) {
    STARTUPINFOA inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    inicio.hStdOutput = saida;
    inicio.hStdError = erro;
    return inicia(programa, inicio);
}

int espera(const PROCESS_INFORMATION& processo, DWORD milissegundos = INFINITE) {
    if (WaitForSingleObject(processo.hProcess, milissegundos) == WAIT_TIMEOUT) {
        TerminateProcess(processo.hProcess, 2);
        falha("o programa esperou pelo arquivo que o lançador tem aberto");
    }
    DWORD codigo = 2;
    GetExitCodeProcess(processo.hProcess, &codigo);
    return static_cast<int>(codigo);
}

void escreve(DWORD fluxo, const std::string& texto) {
    DWORD escritos = 0;
    WriteFile(GetStdHandle(fluxo), texto.data(), static_cast<DWORD>(texto.size()), &escritos,
              nullptr);
}

// O arquivo tomado, travado ou aberto sem partilhar a escrita, enquanto o
// programa espera.
int com_o_arquivo_tomado(const char* programa, bool travado) {
    const HANDLE dados = abre("funcionario.dat", false,
                              travado ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ);
    const std::string antes = conteudo(dados);
    OVERLAPPED inicio{};
    if (travado &&
        LockFileEx(dados, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &inicio) == 0) {
        falha("não travou funcionario.dat");
    }
    // Os canos da saída e do erro padrão: a ponta que o lançador lê e a que o
    // programa escreve.
    HANDLE saida = nullptr;
    HANDLE saida_do_programa = nullptr;
    HANDLE erro = nullptr;
    HANDLE erro_do_programa = nullptr;
    cano(saida, saida_do_programa);
    cano(erro, erro_do_programa);
    const PROCESS_INFORMATION processo = inicia(programa, saida_do_programa, erro_do_programa);
    CloseHandle(saida_do_programa);
    CloseHandle(erro_do_programa);

    // Até o fim da primeira linha do erro padrão: o aviso de que espera.
    std::string erros;
    char c = 0;
    DWORD lidos = 0;
    while (erros.find('\n') == std::string::npos) {
        if (ReadFile(erro, &c, 1, &lidos, nullptr) == 0 || lidos == 0) {
            falha("o programa terminou sem dizer que espera");
        }
        erros += c;
    }
    Sleep(200);
    DWORD na_saida = 0;
    if (PeekNamedPipe(saida, nullptr, 0, nullptr, &na_saida, nullptr) == 0 || na_saida != 0) {
        falha("o programa escreveu na saída enquanto esperava");
    }
    if (conteudo(dados) != antes) {
        falha("o programa mexeu no arquivo travado");
    }
    if (travado) {
        UnlockFileEx(dados, 0, MAXDWORD, MAXDWORD, &inicio);
    }
    CloseHandle(dados);

    const std::string texto = le_tudo(saida);
    erros += le_tudo(erro);
    const int codigo = espera(processo);
    escreve(STD_OUTPUT_HANDLE, texto);
    escreve(STD_ERROR_HANDLE, erros);
    return codigo;
}

// Um fluxo padrão de "lancador fluxos": herdável, no fim do arquivo.
HANDLE fluxo(const std::string& qual, DWORD padrao, HANDLE saida) {
    if (qual == "herda") {
        return GetStdHandle(padrao);
    }
    if (qual == "nulo") {
        return nullptr;
    }
    if (qual == "igual") {
        return saida;
    }
    if (qual != "dados" && qual != "vazio" && qual != "log") {
        falha("fluxo desconhecido");
    }
    // Só para escrever, como o shell o abre: um arquivo que não se pode ler
    // ainda é um fluxo.
    SECURITY_ATTRIBUTES herda{sizeof herda, nullptr, TRUE};
    const HANDLE arquivo = CreateFileA(qual == "log" ? "saida.log" : "funcionario.dat",
                                       GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &herda,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE) {
        falha("não abriu um arquivo");
    }
    if (qual == "vazio") {
        SetEndOfFile(arquivo);
    }
    SetFilePointer(arquivo, 0, nullptr, FILE_END);
    return arquivo;
}

int com_os_fluxos(const std::string& saida, const std::string& erro, const char* programa) {
    const HANDLE para_a_saida = fluxo(saida, STD_OUTPUT_HANDLE, nullptr);
    const HANDLE para_o_erro = fluxo(erro, STD_ERROR_HANDLE, para_a_saida);
    return espera(inicia(programa, para_a_saida, para_o_erro));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "fluxos") {
        return com_os_fluxos(argv[2], argv[3], argv[4]);
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "uso: lancador saida|erro|outro|trava|aberto|erro_aberto|cano_fechado|"
                     "sem_entrada|sem_saida|sem_erro|sem_os_tres PROGRAMA\n"
                     "     lancador fluxos SAIDA ERRO PROGRAMA\n");
        return 2;
    }
    const std::string modo = argv[1];
    if (modo == "trava" || modo == "aberto") {
        return com_o_arquivo_tomado(argv[2], modo == "trava");
    }
    if (modo == "sem_entrada" || modo == "sem_saida" || modo == "sem_erro" ||
        modo == "sem_os_tres") {
        const bool tres = modo == "sem_os_tres";
        STARTUPINFOA inicio{};
        inicio.cb = sizeof inicio;
        inicio.dwFlags = STARTF_USESTDHANDLES;
        inicio.hStdInput = tres || modo == "sem_entrada" ? nullptr : GetStdHandle(STD_INPUT_HANDLE);
        inicio.hStdOutput = tres || modo == "sem_saida" ? nullptr : GetStdHandle(STD_OUTPUT_HANDLE);
        inicio.hStdError = tres || modo == "sem_erro" ? nullptr : GetStdHandle(STD_ERROR_HANDLE);
        return espera(inicia(argv[2], inicio));
    }
    if (modo == "cano_fechado") {
        HANDLE leitura = nullptr;
        HANDLE escrita = nullptr;
        cano(leitura, escrita);
        CloseHandle(leitura);
        const PROCESS_INFORMATION processo =
            inicia(argv[2], escrita, GetStdHandle(STD_ERROR_HANDLE));
        CloseHandle(escrita);
        return espera(processo);
    }
    if (modo != "saida" && modo != "erro" && modo != "outro" && modo != "erro_aberto") {
        falha("modo desconhecido");
    }
    const bool no_erro = modo == "erro" || modo == "erro_aberto";
    const HANDLE arquivo =
        abre(modo == "outro" ? "outro.log" : "funcionario.dat", true,
             modo == "erro_aberto" ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE);
    // O erro padrão acrescentado ao arquivo, como 2>>.
    SetFilePointer(arquivo, 0, nullptr, FILE_END);
    const PROCESS_INFORMATION processo =
        inicia(argv[2], no_erro ? GetStdHandle(STD_OUTPUT_HANDLE) : arquivo,
               no_erro ? arquivo : GetStdHandle(STD_ERROR_HANDLE));
    // Com o arquivo aberto aqui até o fim, o programa não pode esperar por ele.
    const int codigo = espera(processo, modo == "erro_aberto" ? 10'000 : INFINITE);
    if (modo == "outro") {
        escreve(STD_OUTPUT_HANDLE, conteudo(arquivo));
    }
    CloseHandle(arquivo);
    return codigo;
}
