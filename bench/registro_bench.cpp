// Custo das operações do registro, cada uma comparada com a operação crua de
// stdio sobre um bloco de tamanho() bytes, o de um registro; e a leitura de um registro por posição
// (busca a k * tamanho()) contra a leitura de todos os registros antes dele,
// em arquivos de 10², 10⁴ e 10⁶ registros.
//
//   registro_bench [opções do Google Benchmark] [--grafico=ARQUIVO] [--tabela=ARQUIVO]
//
// Com --grafico, grava os tempos das duas leituras por tamanho de arquivo
// numa tabela para o gnuplot; com --tabela, as tabelas em Markdown que o
// README mostra.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "funcionario.h"
#include "monta_registro.h"

namespace {

std::unique_ptr<Funcionario> exemplo() {
    return monta_registro(3, 1000.0, {"Mônica", "222.222.222-22", "02/02/1980"});
}

// Um arquivo de dados com o número de registros dado, criado uma vez e
// reaproveitado.
std::FILE* arquivo_com(std::int64_t registros) {
    // Each size keeps its own temporary file, shared by the benchmarks that ask for that size: the
    // 10,000-record one serves fread_bloco, le_registro and the middle case of le_posicionado and
    // le_sequencial. The reference points into the map, so assigning it stores the new stream.
    static std::map<std::int64_t, std::FILE*> arquivos;
    std::FILE*& arquivo = arquivos[registros];
    if (arquivo == nullptr) {
        arquivo = std::tmpfile();
        if (arquivo == nullptr) {
            std::abort();
        }
        const auto registro = exemplo();
        for (std::int64_t i = 0; i < registros; ++i) {
            salva(*registro, arquivo);
        }
        if (std::fflush(arquivo) != 0) {
            std::abort();
        }
    }
    // An earlier benchmark may have left the shared stream anywhere, so each call hands it back at
    // record zero.
    std::rewind(arquivo);
    return arquivo;
}

// ru_maxrss is the peak of the whole process, in KiB on Linux, and it never falls: a benchmark's
// figure includes whatever ran before it.
void pico_de_memoria(benchmark::State& estado) {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    estado.counters["pico_kib"] = static_cast<double>(uso.ru_maxrss);
}

// Gravações: o arquivo volta ao início a cada 10⁴ registros para ficar
// pequeno.
constexpr std::int64_t volta_a_cada = 10000;

// Baseline for salva_registro and imprime_registro: one record-sized block per iteration, with no
// record logic around it.
void fwrite_bloco(benchmark::State& estado) {
    std::FILE* arquivo = std::tmpfile();
    std::vector<unsigned char> bloco(static_cast<std::size_t>(tamanho()), 1);
    std::int64_t n = 0;
    for (auto _ : estado) {
        // The increment comes first, so the first lap writes 9,999 blocks and later ones 10,000;
        // each lap overwrites the one before, and the file never passes 10,000 blocks.
        if (++n % volta_a_cada == 0) {
            std::rewind(arquivo);
        }
        benchmark::DoNotOptimize(std::fwrite(bloco.data(), bloco.size(), 1, arquivo));
    }
    std::fclose(arquivo);
}
BENCHMARK(fwrite_bloco);

void salva_registro(benchmark::State& estado) {
    std::FILE* arquivo = std::tmpfile();
    const auto registro = exemplo();
    std::int64_t n = 0;
    for (auto _ : estado) {
        if (++n % volta_a_cada == 0) {
            std::rewind(arquivo);
        }
        salva(*registro, arquivo);
    }
    std::fclose(arquivo);
}
BENCHMARK(salva_registro);

void fread_bloco(benchmark::State& estado) {
    std::FILE* arquivo = arquivo_com(volta_a_cada);
    std::vector<unsigned char> bloco(static_cast<std::size_t>(tamanho()));
    for (auto _ : estado) {
        // At end of file the read fails, so the same iteration rewinds and reads again; about one
        // iteration in 10,000 pays for both.
        if (std::fread(bloco.data(), bloco.size(), 1, arquivo) != 1) {
            std::rewind(arquivo);
            benchmark::DoNotOptimize(std::fread(bloco.data(), bloco.size(), 1, arquivo));
        }
        benchmark::DoNotOptimize(bloco.data());
    }
}
BENCHMARK(fread_bloco);

// A null record from le marks the end of the file here and triggers the same rewind as in
// fread_bloco, keeping the two comparable.
void le_registro(benchmark::State& estado) {
    std::FILE* arquivo = arquivo_com(volta_a_cada);
    for (auto _ : estado) {
        auto registro = le(arquivo);
        if (!registro) {
            std::rewind(arquivo);
            registro = le(arquivo);
        }
        benchmark::DoNotOptimize(registro);
    }
}
BENCHMARK(le_registro);

void imprime_registro(benchmark::State& estado) {
    // /dev/null discards the bytes, so nothing accumulates and the loop needs no rewind.
    std::FILE* nulo = std::fopen("/dev/null", "w");
    if (nulo == nullptr) {
        std::abort();
    }
    const auto registro = exemplo();
    for (auto _ : estado) {
        imprime(*registro, nulo);
    }
    std::fclose(nulo);
}
BENCHMARK(imprime_registro);

// O registro k, sorteado em todo o arquivo a cada iteração (sempre a mesma
// sequência).
class Sorteio {
public:
    // Bounds are inclusive, so registros must be at least 1. The generator keeps its default seed,
    // which gives le_posicionado and le_sequencial the same k values for a given size.
    explicit Sorteio(std::int64_t registros) : distribuicao_(0, registros - 1) {}
    std::int64_t proximo() { return distribuicao_(gerador_); }

private:
    std::minstd_rand gerador_;
    std::uniform_int_distribution<std::int64_t> distribuicao_;
};

void le_posicionado(benchmark::State& estado) {
    const std::int64_t registros = estado.range(0);
    std::FILE* arquivo = arquivo_com(registros);
    Sorteio sorteio(registros);
    for (auto _ : estado) {
        const std::int64_t k = sorteio.proximo();
        // The largest k, 999,999, gives offset 87,999,912 with 88-byte records, well inside the
        // range of long.
        std::fseek(arquivo, static_cast<long>(k * tamanho()), SEEK_SET);
        benchmark::DoNotOptimize(le(arquivo));
    }
    pico_de_memoria(estado);
}
// The multiplier yields exactly 100, 10,000 and 1,000,000; tamanhos in Relatorio repeats these as
// text, so a change here must be made there too.
BENCHMARK(le_posicionado)->RangeMultiplier(100)->Range(100, 1000000);

void le_sequencial(benchmark::State& estado) {
    const std::int64_t registros = estado.range(0);
    std::FILE* arquivo = arquivo_com(registros);
    Sorteio sorteio(registros);
    for (auto _ : estado) {
        const std::int64_t k = sorteio.proximo();
        std::rewind(arquivo);
        // The k records before the wanted one are read and dropped; with a million records k
        // averages about 500,000, so one iteration costs that many calls to le.
        for (std::int64_t i = 0; i < k; ++i) {
            benchmark::DoNotOptimize(le(arquivo));
        }
        benchmark::DoNotOptimize(le(arquivo));
    }
    pico_de_memoria(estado);
}
BENCHMARK(le_sequencial)->RangeMultiplier(100)->Range(100, 1000000);

// Um número com vírgula decimal, como o README os escreve.
std::string com_virgula(double valor, int casas) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.*f", casas, valor);
    std::string resultado = texto;
    // snprintf writes a point in the default C locale; 1.5 with two places becomes 1,50.
    std::replace(resultado.begin(), resultado.end(), '.', ',');
    return resultado;
}

// Um tempo com três algarismos significativos, na unidade que lhe cabe.
std::string tempo(double ns) {
    const char* unidade = "ns";
    // Each step divides by 1000 until the value is below 1000 or seconds are reached: 1234567 ns
    // goes to 1234.567 µs, then 1.234567 ms, printed as 1,23 ms.
    for (const char* maior : {"µs", "ms", "s"}) {
        if (ns < 1000) {
            break;
        }
        ns /= 1000;
        unidade = maior;
    }
    // Two, one or no decimals keep three digits: 1,23, then 12,3, then 123.
    const int casas = ns < 10 ? 2 : ns < 100 ? 1 : 0;
    return com_virgula(ns, casas) + " " + unidade;
}

// Mostra, ao fim, cada operação como razão da operação crua e grava a
// tabela do gráfico e as do README.
class Relatorio : public benchmark::ConsoleReporter {
public:
    // Outside a terminal, OO_Tabular leaves out the colour codes that would clutter redirected
    // output.
    Relatorio(std::string grafico, std::string tabela)
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular),
          grafico_(std::move(grafico)),
          tabela_(std::move(tabela)) {}

    void ReportRuns(const std::vector<Run>& execucoes) override {
        ConsoleReporter::ReportRuns(execucoes);
        // Com repetições, vale a mediana.
        for (const Run& execucao : execucoes) {
            // run_name carries no aggregate suffix, so a median and the repetitions behind it
            // share one key.
            const std::string nome = execucao.run_name.str();
            if (execucao.error_occurred) {
                continue;
            }
            // Once a median is stored, medianas_ stops later iteration runs from replacing it;
            // without repetitions no median arrives and the single run stands.
            if (execucao.run_type == Run::RT_Aggregate && execucao.aggregate_name == "median") {
                ns_[nome] = execucao.GetAdjustedCPUTime();
                medianas_[nome] = true;
            } else if (execucao.run_type == Run::RT_Iteration && !medianas_[nome]) {
                ns_[nome] = execucao.GetAdjustedCPUTime();
            }
        }
    }

    // The library calls this after the last run, when ns_ is complete. Benchmarks left out by a
    // filter have no entry, and operator[] then gives 0 for them.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::cout << "\nRazão para a operação crua de " << tamanho() << " bytes:\n";
        for (const auto& [operacao, crua] : razoes) {
            std::cout << "  " << operacao << " / " << crua << ": " << razao(operacao, crua) << '\n';
        }
        if (!grafico_.empty()) {
            std::ofstream grafico(grafico_);
            grafico << "# registros posicionado_ns sequencial_ns\n";
            for (const char* registros : tamanhos) {
                grafico << registros << ' ' << ns_[posicionado(registros)] << ' '
                        << ns_[sequencial(registros)] << '\n';
            }
        }
        if (!tabela_.empty()) {
            escreve_tabelas();
        }
    }

private:
    // The strings must equal the names BENCHMARK registers, since they are keys into ns_.
    static constexpr std::pair<const char*, const char*> razoes[] = {
        {"salva_registro", "fwrite_bloco"},
        {"le_registro", "fread_bloco"},
        {"imprime_registro", "fwrite_bloco"},
    };
    static constexpr const char* tamanhos[] = {"100", "10000", "1000000"};
    static std::string posicionado(const char* registros) {
        return std::string("le_posicionado/") + registros;
    }
    static std::string sequencial(const char* registros) {
        return std::string("le_sequencial/") + registros;
    }

    // Zero stands for a ratio with no usable baseline, such as when a filter skipped the raw
    // operation; this also avoids dividing by zero.
    double razao(const std::string& operacao, const std::string& crua) {
        return ns_[crua] > 0 ? ns_[operacao] / ns_[crua] : 0;
    }

    void escreve_tabelas() {
        std::ofstream tabela(tabela_);
        tabela << "| operação, por registro | tempo | razão para a operação crua |\n"
               << "|---|---:|---:|\n"
               << "| `fwrite` cru de " << tamanho() << " bytes | " << tempo(ns_["fwrite_bloco"])
               << " | 1 |\n"
               << "| `salva` | " << tempo(ns_["salva_registro"]) << " | "
               << com_virgula(razao("salva_registro", "fwrite_bloco"), 2) << " |\n"
               << "| `fread` cru de " << tamanho() << " bytes | " << tempo(ns_["fread_bloco"])
               << " | 1 |\n"
               << "| `le` | " << tempo(ns_["le_registro"]) << " | "
               << com_virgula(razao("le_registro", "fread_bloco"), 2) << " |\n"
               << "| `imprime` (para /dev/null) | " << tempo(ns_["imprime_registro"]) << " | "
               << com_virgula(razao("imprime_registro", "fwrite_bloco"), 1)
               << " × o `fwrite` cru |\n\n"
               << "| registros no arquivo | leitura por posição | leitura sequencial até o "
                  "registro |\n"
               << "|---:|---:|---:|\n";
        // Labels matched to tamanhos by index, so both arrays need the same order and length.
        const char* potencias[] = {"10²", "10⁴", "10⁶"};
        for (std::size_t i = 0; i < std::size(tamanhos); ++i) {
            tabela << "| " << potencias[i] << " | " << tempo(ns_[posicionado(tamanhos[i])]) << " | "
                   << tempo(ns_[sequencial(tamanhos[i])]) << " |\n";
        }
    }

    std::string grafico_;
    std::string tabela_;
    std::map<std::string, double> ns_;
    std::map<std::string, bool> medianas_;
};

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the options it recognises and lowers argc, so the loop sees only what is
    // left.
    benchmark::Initialize(&argc, argv);
    std::string grafico;
    std::string tabela;
    for (int i = 1; i < argc; ++i) {
        const std::string argumento = argv[i];
        // rfind limited to position 0 is a prefix test: the option must open the argument.
        if (argumento.rfind("--grafico=", 0) == 0) {
            grafico = argumento.substr(std::strlen("--grafico="));
        } else if (argumento.rfind("--tabela=", 0) == 0) {
            tabela = argumento.substr(std::strlen("--tabela="));
        } else {
            std::cerr << "argumento desconhecido: " << argumento << '\n';
            return 2;
        }
    }
    Relatorio relatorio(grafico, tabela);
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    return 0;
}
