#include "arquivo.h"

#include "sistema.h"

namespace arquivo_de_dados {

namespace {

// Como foi cada passo da abertura de arquivo.h.
enum class Passo { pronto, ocupado, falhou, console_no_arquivo, nome_trocado };

bool mesmo_arquivo(const sistema::Identidade& um, const sistema::Identidade& outro) {
    return um.volume == outro.volume && um.indice == outro.indice;
}

// Quais fluxos do console levam ao arquivo. Um fluxo que não se pôde
// identificar conta como se levasse, pois na dúvida nada vai para ele; nesse
// caso o resultado é falso.
bool identifica_console(const sistema::Identidade& dados, Console& console) {
    bool identificados = true;
    const auto leva = [&](sistema::Fluxo fluxo) {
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
    console = {leva(sistema::Fluxo::saida_padrao), leva(sistema::Fluxo::erro_padrao)};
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

// Passo 1: o nome leva a um arquivo comum, ou a nenhum, que a abertura cria.
bool comum_ou_ausente(const char* nome) {
    sistema::Identidade identidade{};
    switch (sistema::identifica(nome, identidade)) {
        case sistema::Consulta::achado:
            return identidade.comum;
        case sistema::Consulta::ausente:
            return true;
        case sistema::Consulta::falhou:
            break;
    }
    return false;
}

// Passo 3, sobre o arquivo aberto, que fica identificado em dados.
Passo confere(int descritor, sistema::Identidade& dados, Console& console) {
    if (sistema::identifica(descritor, dados) != sistema::Consulta::achado ||
        !identifica_console(dados, console)) {
        return Passo::falhou;
    }
    if (console.saida_padrao || console.erro_padrao) {
        return Passo::console_no_arquivo;
    }
    return dados.comum ? Passo::pronto : Passo::falhou;
}

// Passos 4 e 5: trava o arquivo e confere que o nome ainda leva a ele. No Windows o nome não muda
// enquanto o arquivo está aberto: o runtime do C abre sem permitir a outros apagá-lo ou pôr outro
// no lugar.
Passo trava_sob_o_nome(int descritor, const sistema::Identidade& dados, const char* nome,
                       sistema::Espera espera) {
    switch (sistema::trava(descritor, espera)) {
        case sistema::Pedido::atendido:
            break;
        case sistema::Pedido::ocupado:
            return Passo::ocupado;
        case sistema::Pedido::falhou:
            return Passo::falhou;
    }
    sistema::Identidade sob_o_nome{};
    return sistema::identifica(nome, sob_o_nome) == sistema::Consulta::achado &&
                   mesmo_arquivo(sob_o_nome, dados)
               ? Passo::pronto
               : Passo::nome_trocado;
}

}  // namespace

Abertura abre(const char* nome, void (*avisa_espera)()) {
    bool avisou = false;
    const auto espera = [&] {
        if (!avisou) {
            avisa_espera();
            avisou = true;
        }
    };
    // Outro programa pode trocar o arquivo sob o nome a cada espera; um
    // número limitado de recomeços impede que isso prenda a execução.
    for (int recomecos = 0; recomecos < 10;) {
        if (!comum_ou_ausente(nome)) {
            return {Resultado::falhou, nullptr, console_no(nome)};
        }
        const sistema::Descritor aberto = sistema::abre_sem_esvaziar(nome);
        if (aberto.pedido == sistema::Pedido::ocupado) {
            espera();
            sistema::pausa();
            continue;
        }
        if (aberto.pedido == sistema::Pedido::falhou) {
            return {Resultado::falhou, nullptr, console_no(nome)};
        }
        const int descritor = aberto.numero;
        sistema::Identidade dados{};
        Console console{};
        Passo passo = confere(descritor, dados, console);
        if (passo == Passo::pronto) {
            passo = trava_sob_o_nome(descritor, dados, nome, sistema::Espera::sem_esperar);
        }
        if (passo == Passo::ocupado) {
            espera();
            passo = trava_sob_o_nome(descritor, dados, nome, sistema::Espera::esperando);
        }
        // O arquivo só é esvaziado quando nada mais da abertura pode falhar.
        std::FILE* arquivo = passo == Passo::pronto ? sistema::fluxo_de(descritor) : nullptr;
        if (arquivo != nullptr) {
            if (sistema::esvazia(descritor)) {
                return {Resultado::aberto, arquivo, {}};
            }
            std::fclose(arquivo);
            return {Resultado::falhou, nullptr, {}};
        }
        sistema::fecha_descritor(descritor);
        switch (passo) {
            case Passo::nome_trocado:
                ++recomecos;
                continue;
            case Passo::console_no_arquivo:
                return {Resultado::console_no_arquivo, nullptr, console};
            case Passo::pronto:  // o fluxo não foi criado
            case Passo::ocupado:
            case Passo::falhou:
                break;
        }
        return {Resultado::falhou, nullptr, console};
    }
    return {Resultado::falhou, nullptr, {}};
}

bool fecha(std::FILE* arquivo) {
    // Como o close_stream do gnulib: primeiro o erro que o fluxo já guarda.
    const bool gravado =
        std::ferror(arquivo) == 0 && std::fflush(arquivo) == 0 && sistema::leva_ao_disco(arquivo);
    return std::fclose(arquivo) == 0 && gravado;
}

}  // namespace arquivo_de_dados
