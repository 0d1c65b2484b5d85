// Demonstração de registros de tamanho fixo em funcionario.dat: grava cinco
// funcionários, lista o arquivo, lê o segundo diretamente, acrescenta um sexto
// no fim, sobrescreve o quarto no lugar e lista tudo de novo.

#include "funcionario.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

struct Dados {
    std::int32_t codigo;
    const char* nome;
    const char* cpf;
    const char* data_nascimento;
    double salario;
};

constexpr Dados iniciais[] = {
    {1, "Lia", "000.000.000-00", "01/01/1980", 3000.0},
    {2, "Tobias", "111.111.111-11", "01/01/1990", 500.0},
    {3, "Mônica", "222.222.222-22", "02/02/1980", 1000.0},
    {4, "Rodrigo", "333.333.333-33", "03/03/1990", 1500.0},
    {5, "Helena", "444.444.444-44", "04/04/1980", 900.0},
};
constexpr Dados adicional = {6, "Paula", "666.666.666-66", "06/06/1980", 2500.0};
constexpr Dados substituto = {7, "Graziela", "777.777.777-77", "07/07/1990", 5000.0};

// A mensagem fica numa linha própria; a de uma falha no meio da execução
// começa por uma quebra de linha, pois o texto anterior pode ter parado no
// meio de uma linha.
[[noreturn]] static void termina(const char* mensagem) {
    std::puts(mensagem);
    std::exit(EXIT_FAILURE);
}

[[noreturn]] static void memoria_insuficiente() {
    termina("\nMemória insuficiente");
}

[[noreturn]] static void falha_na_gravacao() {
    termina("\nErro ao gravar arquivo");
}

// Com um descritor padrão fechado, o arquivo de dados herdaria o número dele
// e o texto do console iria parar no arquivo. O descritor fechado passa a
// apontar para /dev/null só para leitura: escrever nele falha, como falharia
// fechado, e a falha aparece na conferência da saída padrão.
static bool reserva_descritores_padrao() {
#if defined(__unix__) || defined(__APPLE__)
    for (int descritor = 0; descritor <= 2; ++descritor) {
        if (fcntl(descritor, F_GETFD) == -1 && open("/dev/null", O_RDONLY) != descritor) {
            return false;
        }
    }
#endif
    return true;
}

// A busca descarrega o que estava pendente: uma gravação que falhou aparece
// aqui.
static void posiciona(std::FILE* arquivo, int indice) {
    if (std::fseek(arquivo, static_cast<long>(indice) * tamanho(), SEEK_SET) != 0) {
        falha_na_gravacao();
    }
}

static void grava(const Dados& dados, std::FILE* arquivo) {
    salva(*funcionario(dados.codigo, dados.nome, dados.cpf, dados.data_nascimento, dados.salario),
          arquivo);
    if (std::ferror(arquivo) != 0) {
        falha_na_gravacao();
    }
}

static void mostra(std::FILE* arquivo, int indice) {
    posiciona(arquivo, indice);
    if (auto registro = le(arquivo)) {
        imprime(*registro);
    }
}

static void insere_5_funcionarios(std::FILE* arquivo) {
    std::fputs("Inserindo 5 funcionários no arquivo...", stdout);
    for (const Dados& dados : iniciais) {
        grava(dados, arquivo);
    }
    if (std::fflush(arquivo) != 0) {
        falha_na_gravacao();
    }
}

static void le_funcionarios(std::FILE* arquivo) {
    std::fputs("\n\nLendo funcionários do arquivo...\n\n", stdout);
    // Volta ao início como rewind, mas com o resultado examinado.
    posiciona(arquivo, 0);
    while (auto registro = le(arquivo)) {
        imprime(*registro);
    }
}

static void le_segundo_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nLendo segundo funcionário do arquivo...\n\n", stdout);
    mostra(arquivo, 1);
}

static void adiciona_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nAdicionando funcionário no final do arquivo...\n\n", stdout);
    posiciona(arquivo, 5);
    grava(adicional, arquivo);
    mostra(arquivo, 5);
}

static void sobrescreve_quarto_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nSobrescrevendo quarto funcionário do arquivo...\n\n", stdout);
    posiciona(arquivo, 3);
    grava(substituto, arquivo);
    mostra(arquivo, 3);
}

int main() {
    if (!reserva_descritores_padrao()) {
        return EXIT_FAILURE;
    }
    std::set_new_handler(memoria_insuficiente);

    std::FILE* arquivo = std::fopen("funcionario.dat", "w+b");
    if (arquivo == nullptr) {
        termina("Erro ao abrir arquivo");
    }
    insere_5_funcionarios(arquivo);
    le_funcionarios(arquivo);
    le_segundo_funcionario(arquivo);
    adiciona_funcionario(arquivo);
    sobrescreve_quarto_funcionario(arquivo);
    le_funcionarios(arquivo);
    if (std::fclose(arquivo) != 0) {
        falha_na_gravacao();
    }

    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("Erro ao escrever na saída padrão\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
