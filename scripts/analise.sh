#!/usr/bin/env bash
# Análise estática do código do projeto: clang-tidy (regras em .clang-tidy)
# e cppcheck, cada um sobre as fontes que a compilação lista no seu
# compile_commands.json, a do Linux e a do Windows (com os cabeçalhos do
# MinGW-w64, se instalado), a formatação de .clang-format e o ShellCheck,
# no nível de aviso, sobre cada script de shell, seguindo os arquivos que
# eles pedem com source (.shellcheckrc). Sai com erro ao primeiro achado.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

# Só as fontes do projeto, não as do GoogleTest compilado junto.
nossas="^$raiz/(src|tests|fuzz)/"

# O clang-tidy conta, arquivo por arquivo, os avisos dos cabeçalhos do
# sistema que ele mesmo filtra ("N warnings generated."): só ruído.
tidy() {
    local saida=0
    run-clang-tidy -quiet "$@" "$nossas" > >(grep -v -E '^(clang-tidy|Running|Enabled checks:|    )' |
        grep -v -E '^$') 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) ||
        saida=$?
    return "$saida"
}
# Sem as fontes do GoogleTest, em /usr/src, que a compilação cruzada lista.
cppcheck_de() {
    cppcheck --project="$1/compile_commands.json" -i /usr \
        --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
        --quiet --std=c++17 --language=c++ "${@:2}"
}

linux=build/analise
cmake -S . -B "$linux" -DCMAKE_CXX_COMPILER=clang++ -DFUNCIONARIO_FUZZ=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
echo "== clang-tidy, Linux"
tidy -p "$linux"

mingw=x86_64-w64-mingw32-g++-posix
windows=build/analise-windows
if command -v "$mingw" >/dev/null; then
    cmake -S . -B "$windows" --toolchain cmake/mingw-x86_64.cmake -DBUILD_TESTING=ON \
        -DFUNCIONARIO_FONTES_GTEST=/usr/src/googletest -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    # Só os cabeçalhos do C++ e os do Windows: os do próprio g++ usam funções
    # embutidas que o clang não tem.
    cabecalhos=()
    while read -r diretorio; do
        cabecalhos+=("-extra-arg=-isystem$diretorio")
    done < <(echo | "$mingw" -x c++ -E -v - 2>&1 |
        sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p' |
        grep -v -E '/include(-fixed)?$')
    cabecalhos+=("-extra-arg=-isystem/usr/x86_64-w64-mingw32/include")
    echo "== clang-tidy, Windows"
    tidy -p "$windows" "${cabecalhos[@]}"
else
    echo "(sem $mingw: as fontes do Windows ficam de fora do clang-tidy e do cppcheck)"
fi

echo "== shellcheck"
mapfile -t -d '' scripts_de_shell < <(git ls-files -z '*.sh' .ci/run)
shellcheck -x -S warning "${scripts_de_shell[@]}"

echo "== cppcheck"
# __unix__ e _WIN32, que o compilador de cada uma define, escolhem o código.
cppcheck_de "$linux" -D__unix__
[ ! -d "$windows" ] || cppcheck_de "$windows" -D_WIN32

echo "== clang-format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "análise estática: nada a apontar"
