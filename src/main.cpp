// Demonstração de registros de tamanho fixo em funcionario.dat: grava cinco
// funcionários, lista o arquivo, lê o segundo diretamente, acrescenta um sexto
// no fim, sobrescreve o quarto no lugar e lista tudo de novo.

#include "arquivo_da_execucao.h"
#include "console.h"
#include "falhas.h"
#include "funcionario.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Os valores de um registro, nas tabelas da execução.
struct Valores {
    decltype(Funcionario::codigo) codigo;
    const char* nome;
    const char* cpf;
    const char* data_nascimento;
    decltype(Funcionario::salario) salario;
};

constexpr Valores iniciais[] = {
    {1, "Lia", "000.000.000-00", "01/01/1980", 3000.0},
    {2, "Tobias", "111.111.111-11", "01/01/1990", 500.0},
    {3, "Mônica", "222.222.222-22", "02/02/1980", 1000.0},
    {4, "Rodrigo", "333.333.333-33", "03/03/1990", 1500.0},
    {5, "Helena", "444.444.444-44", "04/04/1980", 900.0},
};
constexpr Valores adicional = {6, "Paula", "666.666.666-66", "06/06/1980", 2500.0};
constexpr Valores substituto = {7, "Graziela", "777.777.777-77", "07/07/1990", 5000.0};

// Posições dos registros, contadas de 0, que as operações alcançam.
constexpr int segundo = 1;
constexpr int quarto = 3;
constexpr int fim_dos_iniciais = static_cast<int>(std::size(iniciais));
static_assert(fim_dos_iniciais == 5, "\"Inserindo 5 funcionários\" grava cinco registros");

// Todo texto da execução vai para a saída padrão pelo console, na ordem.
void escreve(const char* texto) {
    console::escreve(console::Fluxo::saida_padrao, texto);
}

// A busca descarrega o que estava pendente: uma gravação que falhou aparece
// aqui.
void posiciona(std::FILE* arquivo, int indice) {
    if (std::fseek(arquivo, static_cast<long>(indice) * tamanho(), SEEK_SET) != 0) {
        termina_gravacao(arquivo);
    }
}

void salva_valores(const Valores& valores, std::FILE* arquivo) {
    salva(*funcionario(valores.codigo, valores.nome, valores.cpf, valores.data_nascimento,
                       valores.salario),
          arquivo);
    if (std::ferror(arquivo) != 0) {
        termina_gravacao(arquivo);
    }
}

// Mostra o registro na posição atual, que esta execução gravou: se ele não
// volta, perdeu-se.
void mostra_gravado(std::FILE* arquivo) {
    const auto registro = le(arquivo);
    if (registro == nullptr) {
        termina(erro_ao_ler);
    }
    escreve(formata(*registro).texto);
}

void mostra(std::FILE* arquivo, int indice) {
    posiciona(arquivo, indice);
    mostra_gravado(arquivo);
}

void insere_5_funcionarios(std::FILE* arquivo) {
    escreve("Inserindo 5 funcionários no arquivo...");
    for (const Valores& valores : iniciais) {
        salva_valores(valores, arquivo);
    }
    if (std::fflush(arquivo) != 0) {
        termina_gravacao(arquivo);
    }
}

// Conta os registros que a execução gravou em vez de ler até le voltar nulo
// (o laço de funcionario.h), porque com "| tee -a funcionario.dat" o texto
// desta listagem cresceria o arquivo à frente dela, e ela nunca terminaria.
void le_funcionarios(std::FILE* arquivo, int gravados) {
    escreve("\n\nLendo funcionários do arquivo...\n\n");
    // Volta ao início como rewind, mas com o resultado examinado.
    posiciona(arquivo, 0);
    for (int indice = 0; indice < gravados; ++indice) {
        mostra_gravado(arquivo);
    }
}

void le_segundo_funcionario(std::FILE* arquivo) {
    escreve("\n\nLendo segundo funcionário do arquivo...\n\n");
    mostra(arquivo, segundo);
}

void adiciona_funcionario(std::FILE* arquivo) {
    escreve("\n\nAdicionando funcionário no final do arquivo...\n\n");
    posiciona(arquivo, fim_dos_iniciais);
    salva_valores(adicional, arquivo);
    mostra(arquivo, fim_dos_iniciais);
}

void sobrescreve_quarto_funcionario(std::FILE* arquivo) {
    escreve("\n\nSobrescrevendo quarto funcionário do arquivo...\n\n");
    posiciona(arquivo, quarto);
    salva_valores(substituto, arquivo);
    mostra(arquivo, quarto);
}

// Por último, com o arquivo já completo e no disco: a saída padrão fechada e
// conferida, pois um sistema de arquivos pode acusar só aí uma escrita que
// não coube.
void fecha_a_saida_padrao() {
    if (!console::fecha_saida_padrao()) {
        termina(erro_na_saida_padrao);
    }
}

}  // namespace

int main() {
    console::prepara();
    prepara_as_falhas();
    std::FILE* arquivo = abre_ou_termina("funcionario.dat");
    insere_5_funcionarios(arquivo);
    le_funcionarios(arquivo, fim_dos_iniciais);
    le_segundo_funcionario(arquivo);
    adiciona_funcionario(arquivo);
    sobrescreve_quarto_funcionario(arquivo);
    le_funcionarios(arquivo, fim_dos_iniciais + 1);
    fecha_ou_termina(arquivo);
    fecha_a_saida_padrao();
    return EXIT_SUCCESS;
}
