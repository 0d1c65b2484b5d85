#include "funcionario.h"

#include <gtest/gtest.h>

#include "monta_registro.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

#ifdef _WIN32
int cria_exclusivo(const char* nome) {
    return _open(nome, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
std::FILE* fluxo_de(int descritor) {
    return _fdopen(descritor, "w+b");
}
int processo() {
    return _getpid();
}
#else
int cria_exclusivo(const char* nome) {
    return open(nome, O_RDWR | O_CREAT | O_EXCL, 0600);
}
std::FILE* fluxo_de(int descritor) {
    return fdopen(descritor, "w+b");
}
int processo() {
    return getpid();
}
#endif

// Um arquivo temporário aberto como o programa abre o seu: leitura e
// gravação, binário. O nome, do processo e da ordem do arquivo nele, é criado
// com exclusividade: dois processos de teste em paralelo nunca ficam com o
// mesmo arquivo, o que o tmpfile do msvcrt sob o Wine não garante (ele
// apaga o nome que tirou e o abre de novo sem O_EXCL).
std::string nome_temporario() {
    static int criados = 0;
    const std::string nome =
        "funcionario_test." + std::to_string(processo()) + "." + std::to_string(++criados);
    return (std::filesystem::temp_directory_path() / nome).string();
}

struct Arquivo {
    std::string nome = nome_temporario();
    std::FILE* fluxo = nullptr;
    Arquivo() {
        const int descritor = cria_exclusivo(nome.c_str());
        EXPECT_NE(descritor, -1) << nome;
        fluxo = descritor == -1 ? nullptr : fluxo_de(descritor);
        EXPECT_NE(fluxo, nullptr);
    }
    ~Arquivo() {
        if (fluxo != nullptr) {
            std::fclose(fluxo);
            std::remove(nome.c_str());
        }
    }
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;

    void acrescenta(const Bytes& bytes) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), fluxo), bytes.size());
    }
    void vai_para(long posicao) { ASSERT_EQ(std::fseek(fluxo, posicao, SEEK_SET), 0); }

    Bytes conteudo() {
        EXPECT_EQ(std::fflush(fluxo), 0);
        std::rewind(fluxo);
        Bytes bytes;
        for (int c = std::fgetc(fluxo); c != EOF; c = std::fgetc(fluxo)) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
        return bytes;
    }
};

Bytes texto(const char* texto, std::size_t largura) {
    Bytes bytes(largura, 0);
    std::memcpy(bytes.data(), texto, std::strlen(texto));
    return bytes;
}

Bytes junta(std::initializer_list<Bytes> partes) {
    Bytes tudo;
    for (const Bytes& parte : partes) {
        tudo.insert(tudo.end(), parte.begin(), parte.end());
    }
    return tudo;
}

// Os bytes do campo na imagem de um registro.
Bytes bytes_do(const Bytes& imagem, const Campo& campo) {
    return Bytes(imagem.begin() + static_cast<long>(campo.inicio),
                 imagem.begin() + static_cast<long>(campo.fim()));
}

// Os campos de texto, na ordem do registro: a dos textos de monta_registro.
std::vector<Campo> campos_de_texto() {
    std::vector<Campo> textos;
    std::copy_if(std::begin(campos), std::end(campos), std::back_inserter(textos),
                 [](const Campo& campo) { return campo.tipo == Tipo::texto; });
    return textos;
}

// Um texto para cada campo de texto, na mesma ordem: o que texto_de faz do
// campo.
template <typename Funcao>
std::vector<std::string> textos_dos_campos(Funcao texto_de) {
    const std::vector<Campo> de_texto = campos_de_texto();
    std::vector<std::string> textos(de_texto.size());
    std::transform(de_texto.begin(), de_texto.end(), textos.begin(), texto_de);
    return textos;
}

std::string em_hexa(const Bytes& bytes) {
    std::ostringstream hexa;
    for (const unsigned char byte : bytes) {
        hexa << std::hex << std::setw(2) << std::setfill('0') << int{byte} << ' ';
    }
    return hexa.str();
}

// Imagens iguais, byte a byte; senão, o primeiro byte que difere, com o
// registro e o campo, e os bytes do campo nas duas.
::testing::AssertionResult mesmos_bytes(const Bytes& achados, const Bytes& esperados) {
    const auto [a, e] =
        std::mismatch(achados.begin(), achados.end(), esperados.begin(), esperados.end());
    if (a == achados.end() && e == esperados.end()) {
        return ::testing::AssertionSuccess();
    }
    const auto byte = static_cast<std::size_t>(a - achados.begin());
    const std::size_t registro = byte / static_cast<std::size_t>(tamanho());
    const std::size_t no_registro = byte % static_cast<std::size_t>(tamanho());
    auto falha = ::testing::AssertionFailure();
    if (a == achados.end() || e == esperados.end()) {
        return falha << achados.size() << " bytes, esperados " << esperados.size()
                     << ", iguais até o fim do menor";
    }
    for (const Campo& campo : campos) {
        if (no_registro < campo.fim()) {
            const long inicio =
                static_cast<long>(registro * static_cast<std::size_t>(tamanho()) + campo.inicio);
            const auto pedaco = [&](const Bytes& bytes) {
                const long fim = std::min(inicio + static_cast<long>(campo.largura),
                                          static_cast<long>(bytes.size()));
                return em_hexa(Bytes(bytes.begin() + inicio, bytes.begin() + fim));
            };
            return falha << "difere no byte " << byte << ": registro " << registro << ", campo "
                         << campo.nome << " (bytes " << inicio << " a "
                         << inicio + static_cast<long>(campo.largura) - 1 << "):\n  esperado "
                         << pedaco(esperados) << "\n  achado   " << pedaco(achados);
        }
    }
    return falha;
}

Bytes imagem(const Funcionario& registro) {
    Arquivo arquivo;
    salva(registro, arquivo.fluxo);
    return arquivo.conteudo();
}

// O tipo do salário, e o inteiro sem sinal da sua largura, que leva os bits.
using Salario = decltype(Funcionario::salario);
using Bits_do_salario = std::conditional_t<sizeof(Salario) == 4, std::uint32_t, std::uint64_t>;

Bits_do_salario bits(Salario valor) {
    Bits_do_salario resultado = 0;
    std::memcpy(&resultado, &valor, sizeof resultado);
    return resultado;
}

// Um NaN silencioso do salário com uma carga nos bits de baixo.
Salario nan_com_carga() {
    const Bits_do_salario carregado = bits(std::numeric_limits<Salario>::quiet_NaN()) | 0x123U;
    Salario resultado = 0;
    std::memcpy(&resultado, &carregado, sizeof resultado);
    return resultado;
}

double de_bits(std::uint64_t valor) {
    double resultado = 0;
    std::memcpy(&resultado, &valor, sizeof resultado);
    return resultado;
}

// Imagem do registro (1, "Lia", "000.000.000-00", "01/01/1980", 3000.0).
const Bytes imagem_lia = junta({
    {0x01, 0x00, 0x00, 0x00},
    texto("Lia", 50),
    texto("000.000.000-00", 15),
    texto("01/01/1980", 11),
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xA7, 0x40},
});

std::unique_ptr<Funcionario> lia() {
    return funcionario(1, "Lia", "000.000.000-00", "01/01/1980", 3000.0);
}

}  // namespace

TEST(Formato, ImagemDeUmRegistroConhecido) {
    EXPECT_TRUE(mesmos_bytes(imagem(*lia()), imagem_lia));
}

TEST(Formato, CodigoComOMenosSignificativoPrimeiro) {
    const struct {
        std::int32_t codigo;
        Bytes bytes;
    } casos[] = {
        {0x04030201, {0x01, 0x02, 0x03, 0x04}},
        {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {std::numeric_limits<std::int32_t>::min(), {0x00, 0x00, 0x00, 0x80}},
        {std::numeric_limits<std::int32_t>::max(), {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& caso : casos) {
        const Bytes bytes = imagem(*monta_registro(caso.codigo));
        EXPECT_EQ(bytes_do(bytes, campo::codigo), caso.bytes) << caso.codigo;
    }
}

TEST(Formato, SalarioEmBinary64ComOMenosSignificativoPrimeiro) {
    const struct {
        double salario;
        Bytes bytes;
    } casos[] = {
        {3000.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xA7, 0x40}},
        {1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
        {-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},
        {0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
    };
    for (const auto& caso : casos) {
        const Bytes bytes = imagem(*monta_registro(1, static_cast<Salario>(caso.salario)));
        EXPECT_EQ(bytes_do(bytes, campo::salario), caso.bytes) << caso.salario;
    }
}

TEST(Formato, TextosQueEnchemOCampoDeixamSoOTerminador) {
    // Cada texto com um byte a menos que o campo, o nome em UTF-8 ("çã"
    // ocupam dois bytes cada): o texto e o seu terminador enchem o campo.
    const std::vector<std::string> textos = textos_dos_campos([](const Campo& campo) {
        const std::string comeco = campo.inicio == campo::nome.inicio ? "Conceição " : "";
        return comeco + std::string(campo.largura - 1 - comeco.size(), '1');
    });
    const Bytes bytes = imagem(*monta_registro(2, 0, textos));
    const std::vector<Campo> de_texto = campos_de_texto();
    for (std::size_t i = 0; i < textos.size(); ++i) {
        const Campo& campo = de_texto[i];
        EXPECT_EQ(bytes_do(bytes, campo), texto(textos[i].c_str(), campo.largura)) << campo.nome;
    }
}

// Pela tabela: o primeiro campo de texto e o seguinte, sejam quais forem os
// seus nomes.
TEST(Formato, TextoLongoDemaisNaoInvadeOCampoSeguinte) {
    const std::vector<Campo> de_texto = campos_de_texto();
    ASSERT_GE(de_texto.size(), 2U);
    const std::string longo(de_texto[0].largura + 10, 'x');
    const Bytes bytes = imagem(*monta_registro(1, 1.0, {longo, "000.000.000-00"}));
    const std::string cheio(de_texto[0].largura - 1, 'x');
    EXPECT_EQ(bytes_do(bytes, de_texto[0]), texto(cheio.c_str(), de_texto[0].largura));
    EXPECT_EQ(bytes_do(bytes, de_texto[1]), texto("000.000.000-00", de_texto[1].largura));
}

// Quantos bytes tem o caractere UTF-8 bem formado no começo de bytes, dos
// disponiveis; 0 se ali não começa um. Pelo valor do caractere, não pelas
// faixas de bytes do programa: o comprimento que o primeiro byte diz, as
// continuações, e nem forma longa demais, nem substituto, nem além de
// U+10FFFF.
std::size_t bem_formado(const std::string& bytes, std::size_t inicio) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[inicio + i]); };
    std::size_t n = 0;
    std::uint32_t valor = 0;
    if ((byte(0) & 0xE0U) == 0xC0U) {
        n = 2, valor = byte(0) & 0x1FU;
    } else if ((byte(0) & 0xF0U) == 0xE0U) {
        n = 3, valor = byte(0) & 0x0FU;
    } else if ((byte(0) & 0xF8U) == 0xF0U) {
        n = 4, valor = byte(0) & 0x07U;
    } else {
        return 0;
    }
    if (inicio + n > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U) {
            return 0;
        }
        valor = valor << 6U | (byte(i) & 0x3FU);
    }
    constexpr std::uint32_t menor[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool substituto = valor >= 0xD800 && valor <= 0xDFFF;
    return valor >= menor[n] && valor <= 0x10FFFF && !substituto ? n : 0;
}

// O que fica de um texto que não cabe num campo de cabem bytes mais o
// terminador: até um caractere bem formado que começa antes do fim e vai
// além dele; senão, cabem bytes.
std::string guardado_de(const std::string& texto, std::size_t cabem) {
    for (std::size_t antes = 1; antes <= 3 && antes <= cabem; ++antes) {
        const std::size_t inicio = cabem - antes;
        if (inicio + bem_formado(texto, inicio) > cabem) {
            return texto.substr(0, inicio);
        }
    }
    return texto.substr(0, cabem);
}

// Um texto longo demais é cortado no último caractere UTF-8 inteiro que cabe
// com o terminador; um texto que não é UTF-8, na largura do campo.
TEST(Formato, TextoLongoDemaisCortadoNumCaractereInteiro) {
    struct Caso {
        std::string texto;
        std::string guardado;
    };
    // Textos de a com um byte a menos do que cabe no campo (falta_1), dois
    // (faltam_2) e três (faltam_3): as larguras vêm do campo.
    const std::size_t cabem = campo::nome.largura - 1;
    const std::string falta_1(cabem - 1, 'a');
    const std::string faltam_2(cabem - 2, 'a');
    const std::string faltam_3(cabem - 3, 'a');
    std::vector<Caso> casos = {
        {falta_1 + "é", falta_1},                  // 2 bytes, o segundo fora
        {faltam_2 + "é", faltam_2 + "é"},          // 2 bytes, cabe exato
        {faltam_2 + "€x", faltam_2},               // 3 bytes, o último fora
        {falta_1 + "€", falta_1},                  // 3 bytes, dois fora
        {faltam_3 + "😀", faltam_3},                // 4 bytes, o último fora
        {faltam_3 + "é€", faltam_3 + "é"},         // o que vem antes fica inteiro
        {falta_1 + "\xe9\xe9", falta_1 + "\xe9"},  // Latin-1: na largura
        {faltam_2 + "é\xa9", faltam_2 + "é"},      // um byte solto além do último caractere
        {faltam_2 + "\xbf\xbf\xbf", faltam_2 + "\xbf\xbf"},  // continuações sem começo
        // Pela Tabela 3-7 do Unicode: um E0 ou um EF começam caracteres
        // bem formados (U+0800, U+FFFD), que saem inteiros...
        {falta_1 + "\xe0\xa0\x80", falta_1},
        {falta_1 + "\xef\xbf\xbd", falta_1},
        // ...mas uma forma longa demais, um substituto e um além de
        // U+10FFFF não são UTF-8: cortados na largura.
        {falta_1 + "\xe0\x80\xaf", falta_1 + "\xe0"},
        {falta_1 + "\xed\xa0\x80", falta_1 + "\xed"},
        {faltam_3 + "\xf4\x90\x80\x80", faltam_3 + "\xf4\x90\x80"},
    };
    // Cada forma da Tabela 3-7 (o primeiro byte, a faixa do segundo, o
    // comprimento), com um caractere que começa 1 a n - 1 bytes antes do fim
    // do que cabe: o primeiro e o segundo byte nas pontas das suas faixas e
    // logo fora delas, e as continuações certas ou com uma errada em cada
    // posição depois do segundo byte. O que fica vem de guardado_de.
    const struct {
        unsigned char primeiro_de, primeiro_ate, segundo_de, segundo_ate;
        std::size_t bytes;
    } formas[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    std::vector<Caso> da_tabela;
    for (const auto& forma : formas) {
        const int primeiros[] = {forma.primeiro_de - 1, forma.primeiro_de, forma.primeiro_ate,
                                 forma.primeiro_ate + 1};
        const int segundos[] = {forma.segundo_de - 1, forma.segundo_de, forma.segundo_ate,
                                forma.segundo_ate + 1};
        for (const int primeiro : primeiros) {
            for (const int segundo : segundos) {
                // A continuação errada em cada posição depois do segundo
                // byte (0: nenhuma).
                for (std::size_t errada = 0; errada < forma.bytes;
                     errada = errada == 0 ? 2 : errada + 1) {
                    std::string caractere(forma.bytes, '\x80');
                    caractere[0] = static_cast<char>(primeiro);
                    caractere[1] = static_cast<char>(segundo);
                    if (errada != 0) {
                        caractere[errada] = 'x';
                    }
                    for (std::size_t fora = 1; fora < forma.bytes; ++fora) {
                        const std::string texto =
                            std::string(cabem - (forma.bytes - fora), 'a') + caractere;
                        da_tabela.push_back({texto, guardado_de(texto, cabem)});
                    }
                }
            }
        }
    }
    casos.insert(casos.end(), da_tabela.begin(), da_tabela.end());
    for (const Caso& caso : casos) {
        const auto registro = monta_registro(1, 0, {caso.texto});
        EXPECT_EQ(std::string(registro->nome), caso.guardado) << caso.texto;
        EXPECT_EQ(imagem(*registro)[campo::nome.fim() - 1], 0) << caso.texto;
    }
    // Todo campo de texto tem o mesmo corte: um "é" cujo segundo byte não
    // cabe.
    const std::vector<std::string> longos = textos_dos_campos(
        [](const Campo& campo) { return std::string(campo.largura - 2, '1') + "é"; });
    const Bytes bytes = imagem(*monta_registro(1, 0, longos));
    for (const Campo& campo : campos_de_texto()) {
        const std::string cabe(campo.largura - 2, '1');
        EXPECT_EQ(bytes_do(bytes, campo), texto(cabe.c_str(), campo.largura)) << campo.nome;
    }
}

TEST(Leitura, DevolveCadaCampoComoFoiGravado) {
    const std::string nome_maximo(campo::nome.largura - 1, 'n');
    using Codigo = decltype(Funcionario::codigo);
    const struct {
        Codigo codigo;
        const char* nome;
        Salario salario;
    } casos[] = {
        {1, "Lia", 3000},
        {std::numeric_limits<Codigo>::min(), "", -Salario{0}},
        {std::numeric_limits<Codigo>::max(), nome_maximo.c_str(), static_cast<Salario>(0.1)},
        {-7, "Ünïcødé", std::numeric_limits<Salario>::denorm_min()},
        {0, "x", std::numeric_limits<Salario>::infinity()},
        {8, "y", nan_com_carga()},
    };
    // Os outros campos de texto cheios, cada um com a primeira letra do seu
    // nome: um campo que a leitura esquece não volta igual.
    const std::vector<std::string> outros = textos_dos_campos(
        [](const Campo& campo) { return std::string(campo.largura - 1, campo.nome[0]); });
    for (const auto& caso : casos) {
        std::vector<std::string> textos = outros;
        textos.front() = caso.nome;
        const auto gravado = monta_registro(caso.codigo, caso.salario, textos);
        Arquivo arquivo;
        salva(*gravado, arquivo.fluxo);
        std::rewind(arquivo.fluxo);
        const auto lido = le(arquivo.fluxo);
        ASSERT_NE(lido, nullptr) << caso.nome;
        EXPECT_EQ(lido->codigo, caso.codigo);
        EXPECT_STREQ(lido->nome, caso.nome);
        EXPECT_EQ(bits(lido->salario), bits(caso.salario)) << caso.nome;
        EXPECT_EQ(std::ftell(arquivo.fluxo), tamanho());
        EXPECT_TRUE(mesmos_bytes(imagem(*lido), imagem(*gravado))) << caso.nome;
    }
}

// Um valor só do campo k da tabela, nos bytes dele: um texto com a primeira
// letra do nome, até o terminador; um inteiro com cada byte diferente de
// zero e de todo outro campo; um real k + 1,25 no formato da largura.
Bytes valor_proprio(const Campo& campo, std::size_t k) {
    Bytes bytes(campo.largura, 0);
    if (campo.tipo == Tipo::texto) {
        std::fill(bytes.begin(), bytes.end() - 1, static_cast<unsigned char>(campo.nome[0]));
    } else if (campo.tipo == Tipo::real) {
        const double real = static_cast<double>(k) + 1.25;
        std::uint64_t bits64 = 0;
        if (campo.largura == 4) {
            const auto curto = static_cast<float>(real);
            std::uint32_t bits32 = 0;
            std::memcpy(&bits32, &curto, sizeof curto);
            bits64 = bits32;
        } else {
            std::memcpy(&bits64, &real, sizeof real);
        }
        for (std::size_t i = 0; i < campo.largura; ++i) {
            bytes[i] = static_cast<unsigned char>(bits64 >> (8 * i));
        }
    } else {
        for (std::size_t i = 0; i < campo.largura; ++i) {
            bytes[i] = static_cast<unsigned char>(0x10 * (k + 1) + i + 1);
        }
    }
    return bytes;
}

// Pela tabela campos, cada campo, também um que um aprendiz acrescentou, com
// um valor só dele: lido por le e gravado de novo por salva, cada um volta
// nos mesmos bytes. Uma linha do decodificador ou do codificador que falta
// deixa o campo em zero, e o teste diz qual.
TEST(Leitura, CadaCampoDaTabelaVoltaComOSeuValor) {
    Bytes gravado(static_cast<std::size_t>(tamanho()), 0);
    for (std::size_t k = 0; k < std::size(campos); ++k) {
        const Bytes valor = valor_proprio(campos[k], k);
        std::copy(valor.begin(), valor.end(),
                  gravado.begin() + static_cast<long>(campos[k].inicio));
    }
    Arquivo arquivo;
    arquivo.acrescenta(gravado);
    std::rewind(arquivo.fluxo);
    const auto lido = le(arquivo.fluxo);
    ASSERT_NE(lido, nullptr);
    const Bytes de_volta = imagem(*lido);
    ASSERT_EQ(de_volta.size(), gravado.size());
    for (const Campo& campo : campos) {
        EXPECT_EQ(em_hexa(bytes_do(de_volta, campo)), em_hexa(bytes_do(gravado, campo)))
            << "o campo " << campo.nome << " não volta como foi gravado";
    }
}

TEST(Leitura, RestoMenorQueUmRegistroNaoEhRegistro) {
    for (std::size_t resto = 0; resto < imagem_lia.size(); ++resto) {
        Arquivo arquivo;
        arquivo.acrescenta(imagem_lia);
        arquivo.acrescenta(
            Bytes(imagem_lia.begin(), imagem_lia.begin() + static_cast<long>(resto)));
        std::rewind(arquivo.fluxo);
        EXPECT_NE(le(arquivo.fluxo), nullptr) << resto;
        EXPECT_EQ(le(arquivo.fluxo), nullptr) << "resto de " << resto << " bytes";
    }
}

TEST(Leitura, PosicaoDiretaPorMultiploDoTamanho) {
    Arquivo arquivo;
    for (std::int32_t codigo = 0; codigo < 4; ++codigo) {
        salva(*monta_registro(codigo), arquivo.fluxo);
    }
    for (std::int32_t codigo : {2, 0, 3, 1}) {
        arquivo.vai_para(static_cast<long>(codigo) * tamanho());
        const auto lido = le(arquivo.fluxo);
        ASSERT_NE(lido, nullptr);
        EXPECT_EQ(lido->codigo, codigo);
    }
}

TEST(Gravacao, NoFimCresceUmRegistroNoMeioSubstituiNoLugar) {
    Arquivo arquivo;
    const Bytes primeiro = imagem(*monta_registro(1, 1.0, {"A"}));
    const Bytes segundo = imagem(*monta_registro(2, 2.0, {"B"}));
    const Bytes terceiro = imagem(*monta_registro(3, 3.0, {"C"}));
    arquivo.acrescenta(junta({primeiro, segundo}));

    arquivo.vai_para(2L * tamanho());
    salva(*monta_registro(3, 3.0, {"C"}), arquivo.fluxo);
    EXPECT_TRUE(mesmos_bytes(arquivo.conteudo(), junta({primeiro, segundo, terceiro})));

    arquivo.vai_para(1L * tamanho());
    salva(*lia(), arquivo.fluxo);
    EXPECT_TRUE(mesmos_bytes(arquivo.conteudo(), junta({primeiro, imagem_lia, terceiro})));
}

namespace {

// O bloco que imprime escreve num fluxo próprio, relido byte a byte.
std::string impresso(std::initializer_list<const Funcionario*> registros) {
    Arquivo saida;
    for (const Funcionario* registro : registros) {
        imprime(*registro, saida.fluxo);
    }
    const Bytes bytes = saida.conteudo();
    return std::string(bytes.begin(), bytes.end());
}

std::string impresso(const Funcionario& registro) {
    return impresso({&registro});
}

const std::string asteriscos(46, '*');

}  // namespace

TEST(Impressao, BlocoDeUmRegistro) {
    EXPECT_EQ(impresso(*lia()), asteriscos +
                                    "\nFuncionario de código 1"
                                    "\nNome: Lia"
                                    "\nCPF: 000.000.000-00"
                                    "\nData de Nascimento: 01/01/1980"
                                    "\nSalário: 3000.00\n" +
                                    asteriscos);
}

TEST(Impressao, CodigoNegativoNomeVazioESalarios) {
    const struct {
        decltype(Funcionario::codigo) codigo;
        double salario;
        const char* esperado;
    } casos[] = {
        {-5, 0.0, "código -5\nNome: \nCPF: \nData de Nascimento: \nSalário: 0.00\n"},
        {std::numeric_limits<std::int32_t>::min(), 500.0,
         "código -2147483648\nNome: \nCPF: \nData de Nascimento: \nSalário: 500.00\n"},
        {9, 1234567.891, "código 9\nNome: \nCPF: \nData de Nascimento: \nSalário: 1234567.89\n"},
        {1, -0.5, "código 1\nNome: \nCPF: \nData de Nascimento: \nSalário: -0.50\n"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(impresso(*monta_registro(caso.codigo, static_cast<Salario>(caso.salario))),
                  asteriscos + "\nFuncionario de " + caso.esperado + asteriscos);
    }
}

TEST(Impressao, DoisBlocosSeguidosDividemUmaLinha) {
    const auto registro = lia();
    const std::string dois = impresso({registro.get(), registro.get()});
    const std::string encontro = "\n" + std::string(92, '*') + "\nFuncionario de código 1";
    EXPECT_NE(dois.find(encontro), std::string::npos) << "sem \"" << encontro << "\" em:\n" << dois;
}

// Todo salário finito sai como "%4.2f" o escreve, também os maiores, de
// mais de 300 algarismos.
TEST(Impressao, SalarioFinitoComoPrintf) {
    constexpr Salario maior = std::numeric_limits<Salario>::max();
    // 1e305 num binary64: uma potência de dez três ordens abaixo do maior.
    const auto grande =
        static_cast<Salario>(std::pow(10.0, std::numeric_limits<Salario>::max_exponent10 - 3));
    const Salario casos[] = {
        maior,
        -maior,
        std::nextafter(grande, Salario{0}),
        grande,
        std::nextafter(grande, maior),
        -grande,
        std::numeric_limits<Salario>::denorm_min(),
        static_cast<Salario>(0.005),
        Salario{-0.0},
    };
    for (const Salario salario : casos) {
        const auto bytes = std::snprintf(nullptr, 0, "%4.2f", static_cast<double>(salario));
        ASSERT_GT(bytes, 0);
        std::string esperado(static_cast<std::size_t>(bytes) + 1, '\0');
        std::snprintf(esperado.data(), esperado.size(), "%4.2f", static_cast<double>(salario));
        esperado.pop_back();
        const std::string bloco = impresso(*monta_registro(1, salario));
        EXPECT_NE(bloco.find("\nSalário: " + esperado + "\n*"), std::string::npos)
            << esperado << " em " << bloco;
    }
}

// O texto de um salário não finito é o mesmo em toda plataforma, com o sinal
// também no NaN e pelo menos quatro caracteres.
TEST(Impressao, SalarioNaoFinitoIgualEmTodaParte) {
    const struct {
        double salario;
        const char* esperado;
    } casos[] = {
        {std::numeric_limits<double>::infinity(), " inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {de_bits(0x7FF8000000000000), " nan"},
        {de_bits(0xFFF8000000000000), "-nan"},
        {de_bits(0x7FF0000000000001), " nan"},  // NaN sinalizador com carga
        {de_bits(0xFFFFFFFFFFFFFFFF), "-nan"},
    };
    for (const auto& caso : casos) {
        const std::string bloco = impresso(*monta_registro(1, static_cast<Salario>(caso.salario)));
        EXPECT_NE(bloco.find(std::string("\nSalário: ") + caso.esperado + "\n*"), std::string::npos)
            << caso.esperado << " em " << bloco;
    }
}

// As linhas de um texto, sem as quebras.
std::vector<std::string> linhas_de(const std::string& texto) {
    std::vector<std::string> linhas;
    std::istringstream fluxo(texto);
    for (std::string linha; std::getline(fluxo, linha);) {
        linhas.push_back(linha);
    }
    return linhas;
}

TEST(Impressao, CampoSemByteZeroMostraSoALarguraDoCampo) {
    // O registro de Lia com um campo de texto cheio até o último byte, sem
    // byte zero: o bloco é o dela, com o campo inteiro no lugar do texto, na
    // única linha que muda (também quando outro campo tem o mesmo texto).
    const std::vector<std::string> de_lia = linhas_de(impresso(*lia()));
    for (const Campo& campo : campos_de_texto()) {
        Bytes bytes = imagem_lia;
        const std::string texto_de_lia(reinterpret_cast<const char*>(&bytes[campo.inicio]));
        std::fill_n(bytes.begin() + static_cast<long>(campo.inicio), campo.largura, 'Z');
        Arquivo arquivo;
        arquivo.acrescenta(bytes);
        std::rewind(arquivo.fluxo);
        const auto lido = le(arquivo.fluxo);
        ASSERT_NE(lido, nullptr);
        const std::vector<std::string> cheio = linhas_de(impresso(*lido));
        ASSERT_EQ(cheio.size(), de_lia.size()) << campo.nome;
        std::vector<std::size_t> mudadas;
        for (std::size_t i = 0; i < cheio.size(); ++i) {
            if (cheio[i] != de_lia[i]) {
                mudadas.push_back(i);
            }
        }
        ASSERT_EQ(mudadas.size(), 1U) << campo.nome;
        const std::string& antes = de_lia[mudadas[0]];
        ASSERT_GE(antes.size(), texto_de_lia.size()) << campo.nome;
        EXPECT_EQ(cheio[mudadas[0]], antes.substr(0, antes.size() - texto_de_lia.size()) +
                                         std::string(campo.largura, 'Z'))
            << campo.nome << ": a linha de Lia era \"" << antes << "\"";
    }
}
