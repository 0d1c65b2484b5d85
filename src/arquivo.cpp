#include "arquivo.h"

#include "sistema.h"

namespace {

enum class Conferencia { pronto, falhou, console_no_arquivo, nome_trocado };

bool mesmo_arquivo(const sistema::Identidade& um, const sistema::Identidade& outro) {
    return um.volume == outro.volume && um.indice == outro.indice;
}

// Quais fluxos do console levam ao arquivo. Um fluxo que não se pôde
// identificar conta como se levasse, pois na dúvida nada vai para ele; nesse
// caso o resultado é falso.
bool identifica_console(const sistema::Identidade& dados, Console& console) {
    bool identificados = true;
    const auto leva = [&](sistema::Padrao fluxo) {
        sistema::Identidade identidade{};
        switch (sistema::identifica(fluxo, identidade)) {
            case sistema::Consulta::achado:
                return mesmo_arquivo(identidade, dados);
            case sistema::Consulta::ausente:
                return false;
            case sistema::Consulta::falhou:
                break;
        }
        identificados = false;
        return true;
    };
    console = {leva(sistema::Padrao::saida), leva(sistema::Padrao::erro)};
    return identificados;
}

// Quando a abertura falhou, o arquivo se reconhece pelo nome; um nome que não
// leva a nenhum arquivo não é nenhum fluxo do console.
Console console_no(const char* nome) {
    sistema::Identidade dados{};
    Console console{};
    if (sistema::identifica(nome, dados) == sistema::Consulta::achado) {
        identifica_console(dados, console);
    }
    return console;
}

// Antes de mexer no arquivo aberto: confere que nenhum fluxo do console leva
// a ele e que é um arquivo comum, trava-o (avisando, uma vez, quando é preciso
// esperar) e confere que o nome ainda leva a ele, pois enquanto esperava
// outro programa pode tê-lo apagado ou posto outro arquivo no lugar.
Conferencia confere_e_trava(int descritor, const char* nome, void (*avisa_espera)(), bool& avisou,
                            Console& console) {
    sistema::Identidade dados{};
    if (sistema::identifica(descritor, dados) != sistema::Consulta::achado) {
        return Conferencia::falhou;
    }
    if (!identifica_console(dados, console)) {
        return Conferencia::falhou;
    }
    if (console.saida_padrao || console.erro_padrao) {
        return Conferencia::console_no_arquivo;
    }
    if (!dados.comum) {
        return Conferencia::falhou;
    }
    sistema::Trava trava = sistema::trava(descritor, false);
    if (trava == sistema::Trava::ocupada) {
        if (!avisou) {
            avisa_espera();
            avisou = true;
        }
        trava = sistema::trava(descritor, true);
    }
    if (trava != sistema::Trava::obtida) {
        return Conferencia::falhou;
    }
    // No Windows o nome não muda enquanto o arquivo está aberto: o runtime do
    // C abre sem permitir a outros apagá-lo ou pôr outro no lugar.
    sistema::Identidade sob_o_nome{};
    return sistema::identifica(nome, sob_o_nome) == sistema::Consulta::achado &&
                   mesmo_arquivo(sob_o_nome, dados)
               ? Conferencia::pronto
               : Conferencia::nome_trocado;
}

}  // namespace

Abertura abre_arquivo(const char* nome, void (*avisa_espera)()) {
    sistema::ignora_sinais_de_escrita();
    // Outro programa pode trocar o arquivo sob o nome a cada espera; um
    // número limitado de recomeços impede que isso prenda a execução.
    constexpr int tentativas = 10;
    bool avisou = false;
    for (int tentativa = 0; tentativa < tentativas; ++tentativa) {
        const int descritor = sistema::abre_sem_esvaziar(nome);
        if (descritor == -1) {
            return {Resultado::falhou, nullptr, console_no(nome)};
        }
        Console console{};
        switch (confere_e_trava(descritor, nome, avisa_espera, avisou, console)) {
            case Conferencia::pronto:
                break;
            case Conferencia::nome_trocado:
                sistema::fecha_descritor(descritor);
                continue;
            case Conferencia::console_no_arquivo:
                sistema::fecha_descritor(descritor);
                return {Resultado::console_no_arquivo, nullptr, console};
            case Conferencia::falhou:
                sistema::fecha_descritor(descritor);
                return {Resultado::falhou, nullptr, console};
        }
        // O arquivo só é esvaziado quando nada mais da abertura pode falhar.
        std::FILE* arquivo = sistema::fluxo_de(descritor);
        if (arquivo == nullptr) {
            sistema::fecha_descritor(descritor);
        } else if (sistema::esvazia(descritor)) {
            return {Resultado::aberto, arquivo, {}};
        } else {
            std::fclose(arquivo);
        }
        return {Resultado::falhou, nullptr, {}};
    }
    return {Resultado::falhou, nullptr, {}};
}

bool fecha_arquivo(std::FILE* arquivo) {
    // Como o close_stream do gnulib: primeiro o erro que o fluxo já guarda.
    const bool gravado =
        std::ferror(arquivo) == 0 && std::fflush(arquivo) == 0 && sistema::leva_ao_disco(arquivo);
    return std::fclose(arquivo) == 0 && gravado;
}
