#!/usr/bin/env bash
# Custo de uma execução inteira do programa: instruções (callgrind, contagem
# determinística) e chamadas ao sistema (strace -c -f), carregador incluído,
# lado a lado com um programa C simples que faz a mesma execução com stdio.
# Cada medida vem de uma execução cuja saída e arquivo são os esperados.
#
#   bench/execucao.sh [COMPILACAO]     (padrão: build/bench, do preset bench)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
compilacao=${1:-$raiz/build/bench}
[ -x "$compilacao/bench/referencia" ] || { echo "compile antes: cmake --workflow --preset bench" >&2; exit 1; }
compilacao=$(realpath "$compilacao")
# shellcheck source=../tests/lib/execucao.sh
source "$raiz/tests/lib/execucao.sh"
prepara "$compilacao/funcionario" "$raiz/tests/esperado"

# Roda $1 com um ambiente fixo, debaixo do resto dos argumentos.
mede() {
    programa=$1
    shift
    # A referência tem os dados da execução escritos nela, não em tests/esperado/.
    local refaz=$refaz
    [ "$programa" != "$referencia" ] || refaz="bench/referencia.c tem os dados da execução escritos nele: mude-os como em src/main.cpp"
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

# Uma tabela em Markdown, como o README a mostra.
milhares() { printf '%s' "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\( \|$\)/\1 \2\3/' -e 'ta'; }
razao() { awk -v a="$1" -v b="$2" 'BEGIN { r = sprintf("%.2f", a / b); sub(/\./, ",", r); print r }'; }
echo "| | instruções | chamadas ao sistema |"
echo "|---|---:|---:|"
echo "| \`funcionario\` | $(milhares "$i_programa") | $c_programa |"
echo "| referência em C | $(milhares "$i_referencia") | $c_referencia |"
echo "| \`funcionario\` com \`libstdc++\` dinâmica | $(milhares "$i_dinamico") | $c_dinamico |"
echo "| razão \`funcionario\` / C | $(razao "$i_programa" "$i_referencia") | $(razao "$c_programa" "$c_referencia") |"
