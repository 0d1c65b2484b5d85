#!/usr/bin/env bash
# Custo de uma execução inteira do programa: instruções (callgrind, contagem
# determinística) e chamadas ao sistema (strace -c -f), carregador incluído,
# lado a lado com um programa C simples que faz uma execução como a dele com
# stdio. Cada medida vem de uma execução cuja saída e arquivo são os
# esperados: os do programa, em tests/esperado/; os da referência, que tem
# os seus dados e o seu registro escritos nela e não muda com o programa,
# em bench/esperado_da_referencia/. Ao lado da razão, o que cada um gravou:
# uma razão entre trabalhos diferentes (depois de um registro mais largo ou
# de um funcionário a mais) se vê como tal.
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

# Roda $1 com um ambiente fixo, debaixo do resto dos argumentos, conferindo
# o que ele deixou com os seus esperados (num diretório de trabalho seu; os
# arquivos das medidas ficam no de cima, em $trabalho).
mede() {
    programa=$1
    shift
    if [ "$programa" = "$referencia" ]; then
        prepara "$programa" "$raiz/bench/esperado_da_referencia"
    else
        prepara "$programa" "$raiz/tests/esperado"
    fi
    roda env -i PATH=/usr/bin:/bin LANG=C "$@"
    caso=$programa
    confere_completa
}
# O que $1 gravou, conferido: "N registros de M bytes".
gravado() {
    mede "$1"
    echo "$registros_finais registros de $tamanho_do_registro bytes"
}
instrucoes() {
    local registro=$trabalho/callgrind
    mede "$1" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$registro"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$registro"
}
chamadas() {
    local registro=$trabalho/strace
    mede "$1" strace -c -f -o "$registro"
    awk '$NF == "total" { print $4 }' "$registro"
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
g_programa=$(gravado "$programa_estatico")
g_referencia=$(gravado "$referencia")
g_dinamico=$(gravado "$dinamico")
if [ "$g_programa" = "$g_referencia" ]; then
    g_razao="o mesmo trabalho"
else
    g_razao="trabalhos diferentes: a razão não compara o mesmo"
fi

# Uma tabela em Markdown, como o README a mostra.
milhares() { printf '%s' "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\( \|$\)/\1 \2\3/' -e 'ta'; }
razao() { awk -v a="$1" -v b="$2" 'BEGIN { r = sprintf("%.2f", a / b); sub(/\./, ",", r); print r }'; }
echo "| | instruções | chamadas ao sistema | gravou |"
echo "|---|---:|---:|---|"
echo "| \`funcionario\` | $(milhares "$i_programa") | $c_programa | $g_programa |"
echo "| referência em C | $(milhares "$i_referencia") | $c_referencia | $g_referencia |"
echo "| \`funcionario\` com \`libstdc++\` dinâmica | $(milhares "$i_dinamico") | $c_dinamico | $g_dinamico |"
echo "| razão \`funcionario\` / C | $(razao "$i_programa" "$i_referencia") | $(razao "$c_programa" "$c_referencia") | $g_razao |"
