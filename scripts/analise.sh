#!/usr/bin/env bash
# Análise estática do código do projeto: clang-tidy (regras em .clang-tidy),
# nas fontes do Linux e nas do Windows (com os cabeçalhos do MinGW-w64, se
# instalado), cppcheck e a formatação de .clang-format. Sai com erro ao
# primeiro achado.
set -euo pipefail
cd "$(dirname "$0")/.."

fontes_linux=(src/funcionario.cpp src/arquivo.cpp src/sistema_posix.cpp src/main.cpp
    tests/ajudantes/falha_de_memoria.cpp tests/funcionario_test.cpp tests/ajudantes/sem_buffer.cpp
    tests/ajudantes/modelo_de_rede.cpp fuzz/le_fuzzer.cpp)
fontes_windows=(src/sistema_windows.cpp tests/ajudantes/lancador.cpp)

# O clang-tidy conta, arquivo por arquivo, os avisos dos cabeçalhos do
# sistema que ele mesmo filtra ("N warnings generated."): só ruído.
tidy() {
    local saida=0
    clang-tidy --quiet "$@" 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) || saida=$?
    return "$saida"
}

echo "== clang-tidy"
compilacao=build/analise
cmake -S . -B "$compilacao" -DCMAKE_CXX_COMPILER=clang++ -DFUNCIONARIO_FUZZ=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
printf '%s\n' "${fontes_linux[@]}" | xargs -P "$(nproc)" -n 1 bash -c "$(declare -f tidy); tidy -p $compilacao \"\$0\""

mingw=x86_64-w64-mingw32-g++-posix
if command -v "$mingw" >/dev/null; then
    compilacao=build/analise-windows
    cmake -S . -B "$compilacao" --toolchain cmake/mingw-x86_64.cmake -DBUILD_TESTING=ON \
        -DFUNCIONARIO_FONTES_GTEST=/usr/src/googletest -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    # Só os cabeçalhos do C++ e os do Windows: os do próprio g++ usam funções
    # embutidas que o clang não tem.
    cabecalhos=()
    while read -r diretorio; do
        cabecalhos+=("--extra-arg=-isystem$diretorio")
    done < <(echo | "$mingw" -x c++ -E -v - 2>&1 |
        sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p' |
        grep -v -E '/include(-fixed)?$')
    cabecalhos+=("--extra-arg=-isystem/usr/x86_64-w64-mingw32/include")
    printf '%s\n' "${fontes_windows[@]}" |
        xargs -P "$(nproc)" -n 1 bash -c "$(declare -f tidy); tidy -p $compilacao ${cabecalhos[*]} \"\$0\""
else
    echo "(sem $mingw: as fontes do Windows ficam de fora do clang-tidy)"
fi

echo "== cppcheck"
# __unix__ e _WIN32 escolhem as configurações, cada uma nas suas fontes.
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --quiet --std=c++17 --language=c++ -D__unix__ -I src "${fontes_linux[@]}"
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --quiet --std=c++17 --language=c++ -D_WIN32 -I src "${fontes_windows[@]}"

echo "== clang-format"
clang-format --dry-run --Werror src/*.h "${fontes_linux[@]}" "${fontes_windows[@]}"
echo "análise estática: nada a apontar"
