#!/usr/bin/env bash
# O tempo do passo de testes (ctest --preset padrao, o do comando de testes
# do README) numa máquina pequena: presos a dois núcleos (taskset -c 0,1),
# em REPETICOES rodadas (padrão: 7), depois de uma rodada que aquece os
# caches; mostra cada tempo e a mediana, e de cada rodada os três testes
# mais lentos, para que uma rodada fora do comum diga qual teste a fez. Com
# --atualiza, a tabela entra em bench/README.md, entre
# <!-- bench/testes.sh --> e <!-- fim -->.
#
#   bench/testes.sh [--atualiza] [REPETICOES]
set -euo pipefail
cd "$(dirname "$0")/.."
atualiza=
[ "${1:-}" != --atualiza ] || { atualiza=sim; shift; }
repeticoes=${1:-7}
command -v taskset >/dev/null || { echo "falta taskset (util-linux)" >&2; exit 1; }

cmake --preset padrao >/dev/null
cmake --build --preset padrao >/dev/null
registro=$(mktemp)
trap 'rm -f "$registro"' EXIT
# O tempo de uma rodada, em segundos; em $registro, a saída do ctest, com o
# tempo de cada teste.
rodada() {
    local inicio fim
    inicio=$(date +%s.%N)
    taskset -c 0,1 ctest --preset padrao --output-on-failure >"$registro" 2>&1 || {
        echo "o passo de testes falhou: nada medido" >&2
        sed -n '/\*\*\*\(Failed\|Timeout\)/,$p' "$registro" | head -n 60 >&2
        exit 1
    }
    fim=$(date +%s.%N)
    awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "%.1f\n", b - a }'
}
# Os três testes mais lentos da última rodada, com os seus segundos.
mais_lentos() {
    sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$registro" |
        sort -rn | head -n 3 | awk '{ printf "%s%s %s s", (NR > 1 ? "; " : ""), $2, $1 }'
}
rodada >/dev/null
tempos=()
for ((i = 1; i <= repeticoes; i++)); do
    tempos+=("$(rodada)")
    echo "rodada $i: ${tempos[-1]} s (mais lentos: $(mais_lentos))"
done
mediana=$(printf '%s\n' "${tempos[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
processador=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
tabela=$(
    echo "Medido em $(date +%F) por \`bench/testes.sh\`, presos a 2 dos $(nproc --all) núcleos" \
        "(${processador:-processador desconhecido}): $(ctest --test-dir build/padrao -N | sed -n 's/^Total Tests: //p')" \
        "testes, $repeticoes rodadas."
    echo
    echo "| passo de testes em 2 núcleos | segundos |"
    echo "|---|---:|"
    echo "| mediana | ${mediana/./,} |"
    echo "| rodadas | $(printf '%s\n' "${tempos[@]}" | sed 's/\./,/' | paste -sd ' ' | sed 's/ /; /g') |"
)
echo
echo "$tabela"
if [ -n "$atualiza" ]; then
    awk -v tabela="$tabela" '
        /^<!-- bench\/testes.sh -->$/ { print; print tabela; dentro = 1; next }
        /^<!-- fim -->$/ { dentro = 0 }
        !dentro { print }
    ' bench/README.md >bench/README.md.novo
    mv bench/README.md.novo bench/README.md
    echo "bench/README.md refeito"
fi
