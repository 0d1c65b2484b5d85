#include "console.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace console {

namespace {

// O que a execução sabe de um fluxo padrão.
struct Estado {
    bool console;     // um console do Windows: o texto vai em UTF-16
    bool no_arquivo;  // leva ao arquivo de dados: nada vai para ele
    bool falhou;      // uma escrita no console falhou
    bool fechado;     // a saída padrão, depois de fecha_saida_padrao
};
// Indexed by the numeric value of Fluxo, so those values must stay below the number of entries in
// fluxos_do_console.
Estado estados[std::size(sistema::fluxos_do_console)]{};

Estado& estado(Fluxo fluxo) {
    return estados[static_cast<unsigned>(fluxo)];
}

std::FILE* fluxo_do_c(Fluxo fluxo) {
    return fluxo == Fluxo::saida_padrao ? stdout : stderr;
}

bool no_console(Fluxo fluxo, const char* texto) {
    return sistema::escreve_no_console(fluxo, texto, std::strlen(texto));
}

}  // namespace

void prepara() {
    for (const Fluxo fluxo : sistema::fluxos_do_console) {
        estado(fluxo).console = sistema::e_console(fluxo);
    }
}

bool identifica(const sistema::Identidade& dados) {
    bool identificados = true;
    for (const Fluxo fluxo : sistema::fluxos_do_console) {
        sistema::Identidade identidade{};
        bool leva = false;
        switch (sistema::identifica(fluxo, identidade)) {
            case sistema::Consulta::achado:
                leva = sistema::mesmo_arquivo(identidade, dados);
                break;
            case sistema::Consulta::ausente:
                break;
            case sistema::Consulta::falhou:
                // The loop still goes on, so the other stream's flag is refreshed too.
                identificados = false;
                leva = true;
                break;
        }
        estado(fluxo).no_arquivo = leva;
    }
    return identificados;
}

void esquece() {
    for (const Fluxo fluxo : sistema::fluxos_do_console) {
        estado(fluxo).no_arquivo = false;
    }
}

bool no_arquivo(Fluxo fluxo) {
    return estado(fluxo).no_arquivo;
}

void escreve(Fluxo fluxo, const char* texto) {
    Estado& dele = estado(fluxo);
    if (dele.no_arquivo || dele.fechado) {
        return;
    }
    if (dele.console) {
        // The write comes first in the expression, so it is tried even after an earlier failure,
        // and falhou stays true once set.
        dele.falhou = !no_console(fluxo, texto) || dele.falhou;
        return;
    }
    std::fputs(texto, fluxo_do_c(fluxo));
}

bool escreve_mensagem(Fluxo fluxo, const char* texto, bool nova_linha) {
    const Estado& dele = estado(fluxo);
    if (dele.no_arquivo || dele.fechado) {
        return false;
    }
    // A mensagem inteira numa escrita só: o erro padrão não tem buffer.
    char linha[160];
    const int bytes = std::snprintf(linha, sizeof linha, "%s%s\n", nova_linha ? "\n" : "", texto);
    // snprintf returns the length without the terminator: 159 bytes fit, while 160 would be cut,
    // so nothing is written.
    if (bytes < 0 || static_cast<std::size_t>(bytes) >= sizeof linha) {
        return false;
    }
    if (dele.console) {
        return no_console(fluxo, linha);
    }
    std::FILE* saida = fluxo_do_c(fluxo);
    // Without this, an old error would make the ferror below reject a message that got through.
    std::clearerr(saida);
    return std::fputs(linha, saida) >= 0 && std::fflush(saida) == 0 && std::ferror(saida) == 0;
}

bool fecha_saida_padrao() {
    Estado& saida = estado(Fluxo::saida_padrao);
    // Descarregada e conferida antes de fechar, como o close_stream do
    // gnulib: sob o Wine, fclose diz 0 depois de um descarregar que falhou.
    const bool escrita = std::ferror(stdout) == 0 && !saida.falhou && std::fflush(stdout) == 0 &&
                         std::ferror(stdout) == 0;
    saida.fechado = true;
    return std::fclose(stdout) == 0 && escrita;
}

}  // namespace console
