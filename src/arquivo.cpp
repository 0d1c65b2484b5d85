#include "arquivo.h"

#include "console.h"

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

// Depois de uma abertura que falhou: o que olha achou sumiu na abertura
// (outro programa o apagou, e o mesmo número de arquivo pode já ser de
// outro); o nome leva agora a outro arquivo que o que olha viu, ou a nada,
// ou a algo onde não havia nada; ou a criação achou algo onde olha não viu
// nada, e agora não há nada de novo, nem um link para um nome que não existe
// (outro programa o criou e o apagou)? Sem poder olhar de novo, não se sabe:
// não mudou.
bool nome_mudou(const sistema::Olhar& olhar, const sistema::Descritor& aberto, const char* nome) {
    if (olhar.consulta == sistema::Consulta::achado && aberto.sumiu) {
        return true;
    }
    sistema::Identidade agora{};
    switch (sistema::identifica(nome, agora)) {
        case sistema::Consulta::achado:
            return olhar.consulta != sistema::Consulta::achado ||
                   !sistema::mesmo_arquivo(agora, olhar.identidade);
        case sistema::Consulta::ausente:
            return olhar.consulta == sistema::Consulta::achado ||
                   (aberto.existia && !sistema::e_link(nome));
        case sistema::Consulta::falhou:
            break;
    }
    return false;
}

// Qual fluxo do console, pelo que console::identifica viu, leva ao arquivo:
// a saída padrão primeiro; pronto se nenhum.
Passo console_no_arquivo() {
    if (console::no_arquivo(console::Fluxo::saida_padrao)) {
        return Passo::saida_no_arquivo;
    }
    return console::no_arquivo(console::Fluxo::erro_padrao) ? Passo::erro_no_arquivo
                                                            : Passo::pronto;
}

// Passo 1: o que o nome leva é um arquivo comum, ou nada, que a abertura
// cria; o console fica sabendo quais fluxos levam a ele.
Passo confere_o_olhar(const sistema::Olhar& olhar) {
    switch (olhar.consulta) {
        case sistema::Consulta::ausente:
            return Passo::pronto;
        case sistema::Consulta::falhou:
            return Passo::falhou;
        case sistema::Consulta::achado:
            break;
    }
    if (!console::identifica(olhar.identidade)) {
        return Passo::falhou;
    }
    return olhar.identidade.comum ? Passo::pronto : Passo::falhou;
}

// Passo 2: abre o que olha viu, em descritor, e, se outro programa o tem,
// espera por ele; mas não quando um fluxo do console leva ao arquivo, que não
// recebe o aviso da espera. Uma abertura que falha pode ser de um nome que
// mudou depois do olhar: outro programa criou o arquivo, ou o apagou.
Passo abre_olhado(const sistema::Olhar& olhar, const char* nome, Aviso& aviso, int& descritor) {
    sistema::Descritor aberto =
        sistema::abre_sem_esvaziar(olhar, nome, sistema::Espera::sem_esperar);
    if (const Passo no_console = console_no_arquivo();
        aberto.pedido == sistema::Pedido::ocupado && no_console != Passo::pronto) {
        return no_console;
    }
    // Uma cópia herdada do arquivo pode ter o lease que impede a abertura,
    // como a trava: fechadas, abre-se de novo antes de qualquer aviso.
    if (aberto.pedido == sistema::Pedido::ocupado && olhar.consulta == sistema::Consulta::achado &&
        sistema::fecha_copias_herdadas(olhar.identidade)) {
        aberto = sistema::abre_sem_esvaziar(olhar, nome, sistema::Espera::sem_esperar);
    }
    while (aberto.pedido == sistema::Pedido::ocupado) {
        antes_de_esperar(aviso);
        aberto = sistema::abre_sem_esvaziar(olhar, nome, sistema::Espera::esperando);
        if (aberto.pedido == sistema::Pedido::ocupado) {
            sistema::pausa();
        }
    }
    if (aberto.pedido == sistema::Pedido::falhou) {
        return nome_mudou(olhar, aberto, nome) ? Passo::nome_trocado : Passo::falhou;
    }
    descritor = aberto.numero;
    return Passo::pronto;
}

// Passo 3, sobre o arquivo aberto, que fica identificado em dados: é o que
// olha viu (aberto pelo nome, pode ser outro), e nenhum fluxo do console o é.
Passo confere(int descritor, const sistema::Olhar& olhar, sistema::Identidade& dados) {
    if (sistema::identifica(descritor, dados) != sistema::Consulta::achado ||
        !console::identifica(dados)) {
        return Passo::falhou;
    }
    if (olhar.consulta == sistema::Consulta::achado &&
        !sistema::mesmo_arquivo(dados, olhar.identidade)) {
        return Passo::nome_trocado;
    }
    if (const Passo no_console = console_no_arquivo(); no_console != Passo::pronto) {
        return no_console;
    }
    return dados.comum ? Passo::pronto : Passo::falhou;
}

// Passos 4 e 5: trava o arquivo, esperando se outro programa o tem travado
// (também quem chamou a execução, por uma cópia que ela herdou), e confere
// que o nome ainda leva a ele. No Windows o nome não muda enquanto o arquivo
// está aberto: o runtime do C abre sem permitir a outros apagá-lo ou pôr
// outro no lugar.
Passo trava_sob_o_nome(int descritor, const sistema::Identidade& dados, const char* nome,
                       Aviso& aviso) {
    const auto ocupado = [](sistema::Pedido pedido) {
        return pedido == sistema::Pedido::ocupado || pedido == sistema::Pedido::ocupado_sem_dono;
    };
    sistema::Pedido pedido = sistema::trava(descritor, sistema::Espera::sem_esperar);
    // Uma cópia herdada do arquivo pode ser o que mantém a trava no caminho:
    // fechadas, pede-se de novo antes de qualquer aviso.
    if (ocupado(pedido) && sistema::fecha_copias_herdadas(dados)) {
        pedido = sistema::trava(descritor, sistema::Espera::sem_esperar);
    }
    if (ocupado(pedido)) {
        // O aviso só quando se viu outro programa com o arquivo.
        if (pedido == sistema::Pedido::ocupado) {
            antes_de_esperar(aviso);
        }
        pedido = sistema::trava(descritor, sistema::Espera::esperando);
    }
    if (pedido != sistema::Pedido::atendido) {
        return Passo::falhou;
    }
    sistema::Identidade sob_o_nome{};
    return sistema::identifica(nome, sob_o_nome) == sistema::Consulta::achado &&
                   sistema::mesmo_arquivo(sob_o_nome, dados)
               ? Passo::pronto
               : Passo::nome_trocado;
}

}  // namespace

Abertura abre(const char* nome, void (*avisa_espera)()) {
    Aviso aviso{avisa_espera, false};
    // Outro programa pode trocar o arquivo sob o nome a cada espera; olhar o
    // nome no máximo dez vezes impede que isso prenda a execução.
    for (int olhares = 0; olhares < 10; ++olhares) {
        const sistema::Olhar olhar = sistema::olha(nome);
        console::esquece();
        sistema::Identidade dados{};
        int descritor = -1;
        Passo passo = confere_o_olhar(olhar);
        if (passo == Passo::pronto) {
            passo = abre_olhado(olhar, nome, aviso, descritor);
        }
        if (passo == Passo::pronto) {
            passo = confere(descritor, olhar, dados);
        }
        if (passo == Passo::pronto) {
            passo = trava_sob_o_nome(descritor, dados, nome, aviso);
        }
        sistema::esquece(olhar);
        // O arquivo só é esvaziado quando nada mais da abertura pode falhar.
        std::FILE* arquivo = passo == Passo::pronto ? sistema::fluxo_de(descritor) : nullptr;
        if (arquivo != nullptr) {
            if (sistema::corta(arquivo, 0)) {
                return {Passo::pronto, arquivo};
            }
            std::fclose(arquivo);
            return {Passo::falhou, nullptr};
        }
        if (descritor != -1) {
            sistema::fecha_descritor(descritor);
        }
        if (passo == Passo::pronto) {  // o fluxo não foi criado
            return {Passo::falhou, nullptr};
        }
        if (passo != Passo::nome_trocado) {
            return {passo, nullptr};
        }
    }
    console::esquece();
    return {Passo::nome_trocado, nullptr};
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
