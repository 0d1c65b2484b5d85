#!/usr/bin/env bash
# Custo de uma execução inteira do programa: instruções (callgrind, contagem
# determinística) e chamadas ao sistema (strace -c -f), carregador incluído,
# lado a lado com um programa C simples que faz a mesma execução com stdio.
#
#   bench/execucao.sh [PROGRAMA]     (padrão: build/padrao/funcionario)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
programa=$(realpath "${1:-$raiz/build/padrao/funcionario}")
[ -x "$programa" ] || { echo "compile antes: cmake --workflow --preset testes" >&2; exit 1; }

rascunho=$(mktemp -d)
trap 'rm -rf "$rascunho"' EXIT
cc -O2 -o "$rascunho/referencia" "$raiz/bench/referencia.c"
# O mesmo programa com a biblioteca do C++ ligada dinamicamente, para mostrar
# o que a ligação estática economiza.
c++ -std=c++17 -O2 -I "$raiz/src" -o "$rascunho/dinamico" "$raiz/src/funcionario.cpp" "$raiz/src/main.cpp"

# Roda em $rascunho/execucao, com um ambiente fixo, e confere a saída e o
# arquivo contra os esperados: só se mede uma execução correta.
roda() {
    rm -rf "$rascunho/execucao"
    mkdir "$rascunho/execucao"
    (cd "$rascunho/execucao" && env -i PATH=/usr/bin:/bin LANG=C "$@" >"$rascunho/saida")
}
confere() {
    cmp -s "$rascunho/saida" "$raiz/tests/esperado/saida.txt" &&
        cmp -s "$rascunho/execucao/funcionario.dat" "$raiz/tests/esperado/funcionario.dat" ||
        { echo "$1: saída ou arquivo diferentes do esperado" >&2; exit 1; }
}

instrucoes() {
    roda valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$rascunho/callgrind" "$1"
    confere "$1"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$rascunho/callgrind"
}
chamadas() {
    roda strace -c -f -o "$rascunho/strace" "$1"
    confere "$1"
    awk '$NF == "total" { print $4 }' "$rascunho/strace"
}

i_programa=$(instrucoes "$programa")
i_referencia=$(instrucoes "$rascunho/referencia")
c_programa=$(chamadas "$programa")
c_referencia=$(chamadas "$rascunho/referencia")
i_dinamico=$(instrucoes "$rascunho/dinamico")
c_dinamico=$(chamadas "$rascunho/dinamico")

printf '%-26s %12s %10s\n' "" instruções chamadas
printf '%-26s %12s %10s\n' "funcionario" "$i_programa" "$c_programa"
printf '%-26s %12s %10s\n' "referência em C (stdio)" "$i_referencia" "$c_referencia"
printf '%-26s %12s %10s\n' "com libstdc++ dinâmica" "$i_dinamico" "$c_dinamico"
awk -v ip="$i_programa" -v ir="$i_referencia" -v cp="$c_programa" -v cr="$c_referencia" \
    'BEGIN { printf "%-26s %12.3f %10.3f\n", "razão funcionario / C", ip / ir, cp / cr }'
