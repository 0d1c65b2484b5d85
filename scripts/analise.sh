#!/usr/bin/env bash
# Análise estática do código do projeto: clang-tidy (regras em .clang-tidy),
# cppcheck e a formatação de .clang-format. Sai com erro ao primeiro achado.
set -euo pipefail
cd "$(dirname "$0")/.."

compilacao=build/analise
cmake -S . -B "$compilacao" -DCMAKE_CXX_COMPILER=clang++ -DFUNCIONARIO_FUZZ=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fontes=(src/*.cpp tests/*.cpp fuzz/*.cpp)

echo "== clang-tidy"
clang-tidy --quiet -p "$compilacao" "${fontes[@]}"

echo "== cppcheck"
# __unix__ escolhe a configuração do Linux no único trecho condicional.
cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --quiet --std=c++17 --language=c++ -D__unix__ -I src "${fontes[@]}"

echo "== clang-format"
clang-format --dry-run --Werror src/*.h "${fontes[@]}"
echo "análise estática: nada a apontar"
