// Demonstração de registros de tamanho fixo em funcionario.dat: grava cinco
// funcionários, lista o arquivo, lê o segundo diretamente, acrescenta um sexto
// no fim, sobrescreve o quarto no lugar e lista tudo de novo.

#include "arquivo.h"
#include "funcionario.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

// Uma linha das tabelas de registros da execução.
struct Linha {
    std::int32_t codigo;
    const char* nome;
    const char* cpf;
    const char* data_nascimento;
    double salario;
};

constexpr Linha iniciais[] = {
    {1, "Lia", "000.000.000-00", "01/01/1980", 3000.0},
    {2, "Tobias", "111.111.111-11", "01/01/1990", 500.0},
    {3, "Mônica", "222.222.222-22", "02/02/1980", 1000.0},
    {4, "Rodrigo", "333.333.333-33", "03/03/1990", 1500.0},
    {5, "Helena", "444.444.444-44", "04/04/1980", 900.0},
};
constexpr Linha adicional = {6, "Paula", "666.666.666-66", "06/06/1980", 2500.0};
constexpr Linha substituto = {7, "Graziela", "777.777.777-77", "07/07/1990", 5000.0};

// Posições dos registros, contadas de 0, que as operações alcançam.
constexpr int segundo = 1;
constexpr int quarto = 3;
constexpr int fim_dos_iniciais = static_cast<int>(std::size(iniciais));
static_assert(fim_dos_iniciais == 5, "\"Inserindo 5 funcionários\" grava cinco registros");

// Toda falha termina a execução aqui, com o código 1. A mensagem vai para a
// saída padrão, numa linha própria; as de uma falha no meio da execução
// começam por uma quebra de linha, pois o texto anterior pode ter parado no
// meio de uma linha. Se a saída padrão não a aceita, ela vai para o erro
// padrão. A execução acaba sem descarregar o arquivo de dados: depois de uma
// falha, nada mais é gravado nele.
struct Falha {
    const char* mensagem;
    bool no_erro_padrao;
};

constexpr Falha erro_ao_abrir{"Erro ao abrir arquivo", false};
constexpr Falha erro_ao_gravar{"\nErro ao gravar arquivo", false};
constexpr Falha erro_ao_ler{"\nErro ao ler arquivo", false};
constexpr Falha memoria_insuficiente{"\nMemória insuficiente", false};
constexpr Falha saida_no_arquivo{"A saída padrão é o próprio funcionario.dat", true};
constexpr Falha erro_na_saida_padrao{"Erro ao escrever na saída padrão", true};

[[noreturn]] static void termina(const Falha& falha) {
    const bool na_saida = !falha.no_erro_padrao && std::puts(falha.mensagem) >= 0 &&
                          std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (!na_saida) {
        const char* mensagem = falha.mensagem;
        std::fprintf(stderr, "%s\n", mensagem[0] == '\n' ? mensagem + 1 : mensagem);
    }
    std::_Exit(EXIT_FAILURE);
}

// A busca descarrega o que estava pendente: uma gravação que falhou aparece
// aqui.
static void posiciona(std::FILE* arquivo, int indice) {
    if (std::fseek(arquivo, static_cast<long>(indice) * tamanho(), SEEK_SET) != 0) {
        termina(erro_ao_gravar);
    }
}

static void salva_linha(const Linha& linha, std::FILE* arquivo) {
    salva(*funcionario(linha.codigo, linha.nome, linha.cpf, linha.data_nascimento, linha.salario),
          arquivo);
    if (std::ferror(arquivo) != 0) {
        termina(erro_ao_gravar);
    }
}

// Mostra um registro que esta execução gravou: se ele não volta, perdeu-se.
static void mostra(std::FILE* arquivo, int indice) {
    posiciona(arquivo, indice);
    const auto registro = le(arquivo);
    if (registro == nullptr) {
        termina(erro_ao_ler);
    }
    imprime(*registro);
}

static void insere_5_funcionarios(std::FILE* arquivo) {
    std::fputs("Inserindo 5 funcionários no arquivo...", stdout);
    for (const Linha& linha : iniciais) {
        salva_linha(linha, arquivo);
    }
    if (std::fflush(arquivo) != 0) {
        termina(erro_ao_gravar);
    }
}

static void le_funcionarios(std::FILE* arquivo) {
    std::fputs("\n\nLendo funcionários do arquivo...\n\n", stdout);
    // Volta ao início como rewind, mas com o resultado examinado.
    posiciona(arquivo, 0);
    while (const auto registro = le(arquivo)) {
        imprime(*registro);
    }
    // Sem registro: fim dos dados, a não ser que a leitura tenha falhado.
    if (std::ferror(arquivo) != 0) {
        termina(erro_ao_ler);
    }
}

static void le_segundo_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nLendo segundo funcionário do arquivo...\n\n", stdout);
    mostra(arquivo, segundo);
}

static void adiciona_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nAdicionando funcionário no final do arquivo...\n\n", stdout);
    posiciona(arquivo, fim_dos_iniciais);
    salva_linha(adicional, arquivo);
    mostra(arquivo, fim_dos_iniciais);
}

static void sobrescreve_quarto_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nSobrescrevendo quarto funcionário do arquivo...\n\n", stdout);
    posiciona(arquivo, quarto);
    salva_linha(substituto, arquivo);
    mostra(arquivo, quarto);
}

int main() {
    std::set_new_handler([] { termina(memoria_insuficiente); });

    std::FILE* arquivo = nullptr;
    switch (abre_arquivo("funcionario.dat", arquivo)) {
        case Abertura::aberto:
            break;
        case Abertura::falhou:
            termina(erro_ao_abrir);
        case Abertura::saida_padrao_eh_o_arquivo:
            termina(saida_no_arquivo);
    }
    insere_5_funcionarios(arquivo);
    le_funcionarios(arquivo);
    le_segundo_funcionario(arquivo);
    adiciona_funcionario(arquivo);
    sobrescreve_quarto_funcionario(arquivo);
    le_funcionarios(arquivo);
    if (!fecha_arquivo(arquivo)) {
        termina(erro_ao_gravar);
    }

    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        termina(erro_na_saida_padrao);
    }
    return EXIT_SUCCESS;
}
