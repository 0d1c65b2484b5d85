// Demonstração de registros de tamanho fixo em funcionario.dat: grava cinco
// funcionários, lista o arquivo, lê o segundo diretamente, acrescenta um sexto
// no fim, sobrescreve o quarto no lugar e lista tudo de novo.

#include "arquivo.h"
#include "funcionario.h"
#include "sistema.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

namespace {

// Os valores de um registro, nas tabelas da execução.
struct Valores {
    std::int32_t codigo;
    const char* nome;
    const char* cpf;
    const char* data_nascimento;
    double salario;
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

// Toda falha termina a execução aqui, com o código 1, e uma mensagem numa
// linha própria no seu fluxo do console. Uma falha no meio da execução pode
// vir no meio de uma linha da saída padrão: a mensagem começa então numa
// linha nova. Se a saída padrão não aceita a mensagem, ela vai para o erro
// padrão; um fluxo que é o próprio arquivo de dados nunca a recebe.
enum class Fluxo { saida_padrao, erro_padrao };
enum class Linha { propria, nova };

struct Falha {
    const char* texto;
    Fluxo fluxo;
    Linha linha;
};

constexpr Falha erro_ao_abrir{"Erro ao abrir arquivo", Fluxo::saida_padrao, Linha::propria};
constexpr Falha erro_ao_gravar{"Erro ao gravar arquivo", Fluxo::saida_padrao, Linha::nova};
constexpr Falha erro_ao_ler{"Erro ao ler arquivo", Fluxo::saida_padrao, Linha::nova};
constexpr Falha memoria_insuficiente{"Memória insuficiente", Fluxo::saida_padrao, Linha::nova};
constexpr Falha saida_no_arquivo{"A saída padrão é o próprio funcionario.dat", Fluxo::erro_padrao,
                                 Linha::propria};
constexpr Falha erro_no_arquivo{"O erro padrão é o próprio funcionario.dat", Fluxo::saida_padrao,
                                Linha::propria};
constexpr Falha erro_na_saida_padrao{"Erro ao escrever na saída padrão", Fluxo::erro_padrao,
                                     Linha::propria};

// Não é falha: a execução espera e depois segue.
constexpr const char* esperando_o_arquivo = "Esperando outro programa liberar o funcionario.dat...";

// A mensagem na saída padrão, que a aceitou toda?
bool escreve_na_saida(const Falha& falha) {
    return std::fputs(falha.linha == Linha::nova ? "\n" : "", stdout) >= 0 &&
           std::puts(falha.texto) >= 0 && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

[[noreturn]] void termina(const Falha& falha, arquivo_de_dados::Console no_arquivo = {}) {
    const bool na_saida =
        falha.fluxo == Fluxo::saida_padrao && !no_arquivo.saida_padrao && escreve_na_saida(falha);
    if (!na_saida && !no_arquivo.erro_padrao) {
        std::fprintf(stderr, "%s\n", falha.texto);
    }
    // Sem descarregar o arquivo de dados: depois de uma falha, nada mais é
    // gravado nele.
    std::_Exit(EXIT_FAILURE);
}

// Como o close_stdout do gnulib: primeiro o erro que a saída já guarda,
// depois o fechamento, pois um sistema de arquivos de rede ou FUSE pode
// acusar só nele uma escrita que não coube.
bool fecha_saida_padrao() {
    const bool escrita = std::ferror(stdout) == 0;
    return std::fclose(stdout) == 0 && escrita;
}

// A busca descarrega o que estava pendente: uma gravação que falhou aparece
// aqui.
void posiciona(std::FILE* arquivo, int indice) {
    if (std::fseek(arquivo, static_cast<long>(indice) * tamanho(), SEEK_SET) != 0) {
        termina(erro_ao_gravar);
    }
}

void salva_valores(const Valores& valores, std::FILE* arquivo) {
    salva(*funcionario(valores.codigo, valores.nome, valores.cpf, valores.data_nascimento,
                       valores.salario),
          arquivo);
    if (std::ferror(arquivo) != 0) {
        termina(erro_ao_gravar);
    }
}

// Mostra o registro na posição atual, que esta execução gravou: se ele não
// volta, perdeu-se.
void mostra_gravado(std::FILE* arquivo) {
    const auto registro = le(arquivo);
    if (registro == nullptr) {
        termina(erro_ao_ler);
    }
    imprime(*registro);
}

void mostra(std::FILE* arquivo, int indice) {
    posiciona(arquivo, indice);
    mostra_gravado(arquivo);
}

void insere_5_funcionarios(std::FILE* arquivo) {
    std::fputs("Inserindo 5 funcionários no arquivo...", stdout);
    for (const Valores& valores : iniciais) {
        salva_valores(valores, arquivo);
    }
    if (std::fflush(arquivo) != 0) {
        termina(erro_ao_gravar);
    }
}

// Lista os registros que a execução gravou até aqui, e só eles: o que outro
// programa acrescente depois deles não é mostrado.
void le_funcionarios(std::FILE* arquivo, int gravados) {
    std::fputs("\n\nLendo funcionários do arquivo...\n\n", stdout);
    // Volta ao início como rewind, mas com o resultado examinado.
    posiciona(arquivo, 0);
    for (int indice = 0; indice < gravados; ++indice) {
        mostra_gravado(arquivo);
    }
}

void le_segundo_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nLendo segundo funcionário do arquivo...\n\n", stdout);
    mostra(arquivo, segundo);
}

void adiciona_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nAdicionando funcionário no final do arquivo...\n\n", stdout);
    posiciona(arquivo, fim_dos_iniciais);
    salva_valores(adicional, arquivo);
    mostra(arquivo, fim_dos_iniciais);
}

void sobrescreve_quarto_funcionario(std::FILE* arquivo) {
    std::fputs("\n\nSobrescrevendo quarto funcionário do arquivo...\n\n", stdout);
    posiciona(arquivo, quarto);
    salva_valores(substituto, arquivo);
    mostra(arquivo, quarto);
}

}  // namespace

int main() {
    std::set_new_handler([] { termina(memoria_insuficiente); });
    sistema::ignora_sinais_de_escrita();

    using arquivo_de_dados::Resultado;
    const arquivo_de_dados::Abertura abertura = arquivo_de_dados::abre(
        "funcionario.dat", [] { std::fprintf(stderr, "%s\n", esperando_o_arquivo); });
    switch (abertura.resultado) {
        case Resultado::aberto:
            break;
        case Resultado::falhou:
            termina(erro_ao_abrir, abertura.console);
        case Resultado::console_no_arquivo:
            termina(abertura.console.saida_padrao ? saida_no_arquivo : erro_no_arquivo,
                    abertura.console);
    }
    std::FILE* arquivo = abertura.arquivo;
    insere_5_funcionarios(arquivo);
    le_funcionarios(arquivo, fim_dos_iniciais);
    le_segundo_funcionario(arquivo);
    adiciona_funcionario(arquivo);
    sobrescreve_quarto_funcionario(arquivo);
    le_funcionarios(arquivo, fim_dos_iniciais + 1);
    if (!arquivo_de_dados::fecha(arquivo)) {
        termina(erro_ao_gravar);
    }
    // O arquivo já está completo e no disco.
    if (!fecha_saida_padrao()) {
        termina(erro_na_saida_padrao);
    }
    return EXIT_SUCCESS;
}
