#include "arquivo.h"

namespace arquivo_de_dados {

namespace {

// O aviso de que a execução espera, dado uma vez só, na primeira espera.
struct Aviso {
    void (*avisa)();
    bool dado;
};

void antes_de_esperar(Aviso& aviso) {
    if (!aviso.dado) {
        aviso.avisa();
        aviso.dado = true;
    }
}

// Como foi cada passo da abertura de arquivo.h.
enum class Passo { pronto, ocupado, falhou, console_no_arquivo, nome_trocado };

bool mesmo_arquivo(const sistema::Identidade& um, const sistema::Identidade& outro) {
    return um.volume == outro.volume && um.indice == outro.indice;
}

// Quais fluxos do console levam ao arquivo. Um fluxo que não se pôde
// identificar conta como se levasse, pois na dúvida nada vai para ele; nesse
// caso o resultado é falso.
bool identifica_console(const sistema::Identidade& dados, sistema::Fluxos& no_arquivo) {
    bool identificados = true;
    no_arquivo = {};
    for (const sistema::Fluxo fluxo : sistema::fluxos_do_console) {
        sistema::Identidade identidade{};
        switch (sistema::identifica(fluxo, identidade)) {
            case sistema::Consulta::achado:
                if (mesmo_arquivo(identidade, dados)) {
                    no_arquivo = sistema::com(no_arquivo, fluxo);
                }
                break;
            case sistema::Consulta::ausente:
                break;
            case sistema::Consulta::falhou:
                identificados = false;
                no_arquivo = sistema::com(no_arquivo, fluxo);
                break;
        }
    }
    return identificados;
}

// Passo 1: o que o nome leva é um arquivo comum, ou nada, que a abertura
// cria; no_arquivo diz quais fluxos do console levam a ele.
Passo confere_o_olhar(const sistema::Olhar& olhar, sistema::Fluxos& no_arquivo) {
    switch (olhar.consulta) {
        case sistema::Consulta::ausente:
            return Passo::pronto;
        case sistema::Consulta::falhou:
            return Passo::falhou;
        case sistema::Consulta::achado:
            break;
    }
    if (!identifica_console(olhar.identidade, no_arquivo)) {
        return Passo::falhou;
    }
    return olhar.identidade.comum ? Passo::pronto : Passo::falhou;
}

// Passo 2: abre o que olha viu, e, se outro programa o tem, espera por ele;
// mas não quando um fluxo do console leva ao arquivo, que não recebe o aviso
// da espera: então fica ocupado.
sistema::Descritor abre_olhado(const sistema::Olhar& olhar, const char* nome,
                               sistema::Fluxos no_arquivo, Aviso& aviso) {
    sistema::Descritor aberto =
        sistema::abre_sem_esvaziar(olhar, nome, sistema::Espera::sem_esperar);
    while (aberto.pedido == sistema::Pedido::ocupado && !sistema::algum(no_arquivo)) {
        antes_de_esperar(aviso);
        aberto = sistema::abre_sem_esvaziar(olhar, nome, sistema::Espera::esperando);
        if (aberto.pedido == sistema::Pedido::ocupado) {
            sistema::pausa();
        }
    }
    return aberto;
}

// Passo 3, sobre o arquivo aberto, que fica identificado em dados: é o que
// olha viu (aberto pelo nome, pode ser outro), e nenhum fluxo do console o é.
Passo confere(int descritor, const sistema::Olhar& olhar, sistema::Identidade& dados,
              sistema::Fluxos& no_arquivo) {
    if (sistema::identifica(descritor, dados) != sistema::Consulta::achado ||
        !identifica_console(dados, no_arquivo)) {
        return Passo::falhou;
    }
    if (olhar.consulta == sistema::Consulta::achado && !mesmo_arquivo(dados, olhar.identidade)) {
        return Passo::nome_trocado;
    }
    if (sistema::algum(no_arquivo)) {
        return Passo::console_no_arquivo;
    }
    return dados.comum ? Passo::pronto : Passo::falhou;
}

// Passos 4 e 5: trava o arquivo e confere que o nome ainda leva a ele. No
// Windows o nome não muda enquanto o arquivo está aberto: o runtime do C abre
// sem permitir a outros apagá-lo ou pôr outro no lugar.
Passo trava_sob_o_nome(int descritor, const sistema::Identidade& dados, const char* nome,
                       sistema::Espera espera) {
    switch (sistema::trava(descritor, espera)) {
        case sistema::Pedido::atendido:
            break;
        case sistema::Pedido::ocupado:
            return Passo::ocupado;
        case sistema::Pedido::falhou:
        case sistema::Pedido::mudou:
            return Passo::falhou;
    }
    sistema::Identidade sob_o_nome{};
    return sistema::identifica(nome, sob_o_nome) == sistema::Consulta::achado &&
                   mesmo_arquivo(sob_o_nome, dados)
               ? Passo::pronto
               : Passo::nome_trocado;
}

Passo aberto_ou_nao(sistema::Pedido pedido) {
    switch (pedido) {
        case sistema::Pedido::atendido:
            return Passo::pronto;
        case sistema::Pedido::ocupado:  // só quando o console leva ao arquivo
            return Passo::console_no_arquivo;
        case sistema::Pedido::mudou:
            return Passo::nome_trocado;
        case sistema::Pedido::falhou:
            break;
    }
    return Passo::falhou;
}

// Passos 3 a 5 sobre o arquivo aberto.
Passo trava_e_confere(int descritor, const sistema::Olhar& olhar, const char* nome, Aviso& aviso,
                      sistema::Fluxos& no_arquivo) {
    sistema::Identidade dados{};
    Passo passo = confere(descritor, olhar, dados, no_arquivo);
    if (passo == Passo::pronto) {
        passo = trava_sob_o_nome(descritor, dados, nome, sistema::Espera::sem_esperar);
    }
    if (passo == Passo::ocupado) {
        antes_de_esperar(aviso);
        passo = trava_sob_o_nome(descritor, dados, nome, sistema::Espera::esperando);
    }
    return passo;
}

}  // namespace

void ignora_sinais_de_escrita() {
    sistema::ignora_sinais_de_escrita();
}

Abertura abre(const char* nome, void (*avisa_espera)()) {
    Aviso aviso{avisa_espera, false};
    // Outro programa pode trocar o arquivo sob o nome a cada espera; olhar o
    // nome no máximo dez vezes impede que isso prenda a execução.
    for (int olhares = 0; olhares < 10; ++olhares) {
        const sistema::Olhar olhar = sistema::olha(nome);
        sistema::Fluxos no_arquivo{};
        Passo passo = confere_o_olhar(olhar, no_arquivo);
        sistema::Descritor aberto{sistema::Pedido::falhou, -1};
        if (passo == Passo::pronto) {
            aberto = abre_olhado(olhar, nome, no_arquivo, aviso);
            passo = aberto_ou_nao(aberto.pedido);
        }
        if (passo == Passo::pronto) {
            passo = trava_e_confere(aberto.numero, olhar, nome, aviso, no_arquivo);
        }
        sistema::esquece(olhar);
        // O arquivo só é esvaziado quando nada mais da abertura pode falhar.
        std::FILE* arquivo = passo == Passo::pronto ? sistema::fluxo_de(aberto.numero) : nullptr;
        if (arquivo != nullptr) {
            if (sistema::corta(arquivo, 0)) {
                return {Resultado::aberto, arquivo, {}};
            }
            std::fclose(arquivo);
            return {Resultado::falhou, nullptr, {}};
        }
        if (aberto.pedido == sistema::Pedido::atendido) {
            sistema::fecha_descritor(aberto.numero);
        }
        switch (passo) {
            case Passo::nome_trocado:
                continue;
            case Passo::console_no_arquivo:
                return {Resultado::console_no_arquivo, nullptr, no_arquivo};
            case Passo::pronto:  // o fluxo não foi criado
            case Passo::ocupado:
            case Passo::falhou:
                break;
        }
        return {Resultado::falhou, nullptr, no_arquivo};
    }
    return {Resultado::falhou, nullptr, {}};
}

void apara(std::FILE* arquivo, int unidade) {
    const long long tamanho = sistema::tamanho_de(arquivo);
    if (tamanho > 0 && tamanho % unidade != 0) {
        sistema::corta(arquivo, tamanho - tamanho % unidade);
    }
}

bool fecha(std::FILE* arquivo) {
    // Como o close_stream do gnulib: primeiro o erro que o fluxo já guarda.
    const bool gravado =
        std::ferror(arquivo) == 0 && std::fflush(arquivo) == 0 && sistema::leva_ao_disco(arquivo);
    return std::fclose(arquivo) == 0 && gravado;
}

}  // namespace arquivo_de_dados
