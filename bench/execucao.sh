#!/usr/bin/env bash
# Custo de uma execução inteira do programa: instruções (callgrind, contagem
# determinística) e chamadas ao sistema (strace -c -f), carregador incluído,
# lado a lado com um programa C simples que faz a mesma execução com stdio.
# Cada medida vem de uma execução cuja saída e arquivo são os esperados.
#
#   bench/execucao.sh [COMPILACAO]     (padrão: build/bench, do preset bench)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
compilacao=$(realpath "${1:-$raiz/build/bench}")
[ -x "$compilacao/bench/referencia" ] || { echo "compile antes: cmake --workflow --preset bench" >&2; exit 1; }
source "$raiz/tests/comum.sh"
prepara "$compilacao/funcionario" "$raiz/tests/esperado"

# Roda $1 com um ambiente fixo, debaixo do resto dos argumentos.
mede() {
    programa=$1
    shift
    limpa
    roda env -i PATH=/usr/bin:/bin LANG=C "$@"
    caso=$programa
    confere_completa
}
instrucoes() {
    mede "$1" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$trabalho/callgrind"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$trabalho/callgrind"
}
chamadas() {
    mede "$1" strace -c -f -o "$trabalho/strace"
    awk '$NF == "total" { print $4 }' "$trabalho/strace"
}

programa_estatico=$trabalho/funcionario
referencia=$compilacao/bench/referencia
dinamico=$compilacao/bench/funcionario_dinamico
i_programa=$(instrucoes "$programa_estatico")
i_referencia=$(instrucoes "$referencia")
c_programa=$(chamadas "$programa_estatico")
c_referencia=$(chamadas "$referencia")
i_dinamico=$(instrucoes "$dinamico")
c_dinamico=$(chamadas "$dinamico")

printf '%-26s %12s %10s\n' "" instruções chamadas
printf '%-26s %12s %10s\n' "funcionario" "$i_programa" "$c_programa"
printf '%-26s %12s %10s\n' "referência em C (stdio)" "$i_referencia" "$c_referencia"
printf '%-26s %12s %10s\n' "com libstdc++ dinâmica" "$i_dinamico" "$c_dinamico"
awk -v ip="$i_programa" -v ir="$i_referencia" -v cp="$c_programa" -v cr="$c_referencia" \
    'BEGIN { printf "%-26s %12.3f %10.3f\n", "razão funcionario / C", ip / ir, cp / cr }'
