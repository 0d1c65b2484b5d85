// O alvo do fuzzing (le_fuzzer.cpp) sem o libFuzzer: cada arquivo dado é uma
// entrada, passada ao alvo como o libFuzzer a passaria, e o corpus
// versionado roda assim em toda compilação (o teste fuzz.corpus). Uma
// entrada que o alvo reprova o aborta; um arquivo que não se lê, ou nenhum,
// sai com 1.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho_dados);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: repete_o_corpus ARQUIVO...\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream arquivo(argv[i], std::ios::binary);
        if (!arquivo) {
            std::fprintf(stderr, "não se pôde ler %s\n", argv[i]);
            return 1;
        }
        const std::vector<char> lidos((std::istreambuf_iterator<char>(arquivo)),
                                      std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> dados(lidos.begin(), lidos.end());
        LLVMFuzzerTestOneInput(dados.data(), dados.size());
        std::printf("%s: ok\n", argv[i]);
    }
    return 0;
}
