// A camada do sistema: o que cada abertura responde, em cada sistema. Só
// outro programa que tem o arquivo é "ocupado"; qualquer outra abertura que
// falha termina logo, para a execução não esperar para sempre por um arquivo
// que não pode abrir.
#include "sistema.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>  // dup, dup2 e close, com os nomes do POSIX
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Um diretório novo e vazio, apagado no fim; o nome leva o do teste e o
// instante, pois outras compilações podem rodar o mesmo teste ao mesmo tempo.
struct Diretorio {
    std::filesystem::path caminho;
    Diretorio() {
        const auto* teste = testing::UnitTest::GetInstance()->current_test_info();
        caminho = std::filesystem::temp_directory_path() /
                  ("sistema_test." + std::string(teste->name()) + "." +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(caminho);
    }
    ~Diretorio() {
        std::error_code ignorado;
        std::filesystem::remove_all(caminho, ignorado);
    }
    Diretorio(const Diretorio&) = delete;
    Diretorio& operator=(const Diretorio&) = delete;
    std::string nome(const char* arquivo) const { return (caminho / arquivo).string(); }
};

sistema::Descritor abre(const std::string& nome, sistema::Espera espera) {
    const sistema::Olhar olhar = sistema::olha(nome.c_str());
    const sistema::Descritor aberto = sistema::abre_sem_esvaziar(olhar, nome.c_str(), espera);
    sistema::esquece(olhar);
    return aberto;
}

}  // namespace

TEST(Abertura, CriaONomeQueNaoExisteEAbreODeDepois) {
    const Diretorio diretorio;
    const std::string nome = diretorio.nome("funcionario.dat");
    for (int vez = 0; vez < 2; ++vez) {
        const sistema::Descritor aberto = abre(nome, sistema::Espera::sem_esperar);
        ASSERT_EQ(aberto.pedido, sistema::Pedido::atendido) << "vez " << vez;
        sistema::fecha_descritor(aberto.numero);
    }
}

// Um nome que não se pode abrir nem criar falha, com e sem espera: nunca é
// ocupado, que faria esperar.
TEST(Abertura, NomeQueNaoSePodeAbrirFalhaNaHora) {
    const Diretorio diretorio;
    for (const auto espera : {sistema::Espera::sem_esperar, sistema::Espera::esperando}) {
        EXPECT_EQ(abre(diretorio.nome("nao_ha/funcionario.dat"), espera).pedido,
                  sistema::Pedido::falhou);
    }
}

// Outro programa criou o arquivo entre o olhar e a criação: a criação
// exclusiva falha, sem mexer no arquivo do outro, e quem chama olha de novo.
TEST(Abertura, ArquivoCriadoDepoisDoOlharNaoEhCriadoPorCima) {
    const Diretorio diretorio;
    const std::string nome = diretorio.nome("funcionario.dat");
    const sistema::Olhar olhar = sistema::olha(nome.c_str());
    ASSERT_EQ(olhar.consulta, sistema::Consulta::ausente);
    std::FILE* outro = std::fopen(nome.c_str(), "wb");
    ASSERT_NE(outro, nullptr);
    std::fputs("do outro", outro);
    std::fclose(outro);
    EXPECT_EQ(sistema::abre_sem_esvaziar(olhar, nome.c_str(), sistema::Espera::sem_esperar).pedido,
              sistema::Pedido::falhou);
    sistema::esquece(olhar);
    sistema::Identidade identidade{};
    ASSERT_EQ(sistema::identifica(nome.c_str(), identidade), sistema::Consulta::achado);
    EXPECT_EQ(std::filesystem::file_size(nome), sizeof "do outro" - 1);
}

// Com a saída e o erro padrão fechados, o arquivo não recebe o número de
// nenhum dos dois: o que o programa escreve no console nunca cai nele.
TEST(Abertura, ComOsFluxosPadraoFechadosNaoTomaONumeroDeles) {
    const Diretorio diretorio;
    const std::string nome = diretorio.nome("funcionario.dat");
    std::fflush(nullptr);
    const int saida = dup(1);
    const int erro = dup(2);
    ASSERT_GT(saida, 2);
    ASSERT_GT(erro, 2);
    close(1);
    close(2);
    const sistema::Descritor criado = abre(nome, sistema::Espera::sem_esperar);
    const sistema::Descritor aberto = abre(nome, sistema::Espera::sem_esperar);
    dup2(saida, 1);
    dup2(erro, 2);
    close(saida);
    close(erro);
    for (const sistema::Descritor& descritor : {criado, aberto}) {
        ASSERT_EQ(descritor.pedido, sistema::Pedido::atendido);
        EXPECT_GT(descritor.numero, 2);
        sistema::fecha_descritor(descritor.numero);
    }
}

#ifdef _WIN32
// Aberto por outro sem partilhar a escrita, como uma planilha o tem: ocupado,
// a única falha da abertura que faz esperar.
TEST(Abertura, ArquivoAbertoSemPartilharAEscritaEstaOcupado) {
    const Diretorio diretorio;
    const std::string nome = diretorio.nome("funcionario.dat");
    const HANDLE outro = CreateFileA(nome.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(outro, INVALID_HANDLE_VALUE);
    EXPECT_EQ(abre(nome, sistema::Espera::sem_esperar).pedido, sistema::Pedido::ocupado);
    CloseHandle(outro);
}
#endif
