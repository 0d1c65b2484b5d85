#!/usr/bin/env bash
# O laço de um aprendiz numa máquina pequena: depois de mudar uma linha dos
# dados (o salário do primeiro funcionário de src/main.cpp), a atualização
# (scripts/refaz_esperado.sh) e o comando de testes do README (cmake
# --workflow --preset testes), presos a dois núcleos: os dois primeiros dos
# que este script pode usar (os que quem o chamou lhe deu). Numa
# cópia da árvore como está, com uma compilação já quente (uma rodada antes
# das medidas); REPETICOES rodadas (padrão: 7), cada uma com outro salário.
# Mostra de cada rodada o tempo inteiro, o das duas partes e os três testes
# mais lentos, e no fim a mediana. Com --atualiza, a tabela entra em
# bench/README.md, entre <!-- bench/testes.sh --> e <!-- fim -->.
#
#   bench/testes.sh [--atualiza] [REPETICOES]
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
atualiza=
[ "${1:-}" != --atualiza ] || { atualiza=sim; shift; }
repeticoes=${1:-7}
command -v taskset >/dev/null || { echo "falta taskset (util-linux)" >&2; exit 1; }
nucleos=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')

copia=$(mktemp -d)
trap 'rm -rf "$copia"' EXIT
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copia"
# Os pacotes do npm já instalados, para que a cópia não os baixe de novo.
[ ! -d build/npm ] || { mkdir -p "$copia/build" && cp -r build/npm "$copia/build/npm"; }
cd "$copia"
git init -q && git add -A && git -c user.name=bench -c user.email=bench@localhost commit -qm copia

# A linha dos dados que cada rodada muda: o número real (o salário) do
# funcionário de código 1, o único valor com ponto fora de aspas, tenha o
# registro os campos que tiver.
primeiro='\(^ *{1, .*, \)[0-9][0-9]*\.[0-9]*\([,}]\)'
grep -q "$primeiro" src/main.cpp ||
    { echo "src/main.cpp não tem a linha {1, ..., salário, ...} que a medida muda" >&2; exit 1; }
registro=$copia/registro
tempos_da_parte=$copia/tempos
# Uma rodada com o salário $1, numa linha: o tempo inteiro, o da atualização
# e o dos testes, e os segundos de processador das duas partes; em
# $registro, a saída do comando de testes.
rodada() {
    sed -i "s/$primeiro/\\1$1.0\\2/" src/main.cpp
    local TIMEFORMAT='%R %U %S' refaz testes
    { time taskset -c "$nucleos" scripts/refaz_esperado.sh >"$registro" 2>&1; } 2>"$tempos_da_parte" || {
        echo "a atualização falhou: nada medido" >&2
        tail -n 20 "$registro" >&2
        exit 1
    }
    refaz=$(cat "$tempos_da_parte")
    { time taskset -c "$nucleos" cmake --workflow --preset testes >"$registro" 2>&1; } 2>"$tempos_da_parte" || {
        echo "o comando de testes falhou: nada medido" >&2
        sed -n '/\*\*\*\(Failed\|Timeout\)/,$p' "$registro" | head -n 60 >&2
        exit 1
    }
    testes=$(cat "$tempos_da_parte")
    awk -v a="$refaz" -v b="$testes" 'BEGIN {
        split(a, r, " "); split(b, t, " ")
        printf "%.1f %.1f %.1f %.1f\n", r[1] + t[1], r[1], t[1], r[2] + r[3] + t[2] + t[3] }'
}
# Os três testes mais lentos da última rodada, com os seus segundos.
mais_lentos() {
    sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$registro" |
        sort -rn | head -n 3 | awk '{ printf "%s%s %s s", (NR > 1 ? "; " : ""), $2, $1 }'
}
rodada 2999 >/dev/null
tempos=()
for ((i = 1; i <= repeticoes; i++)); do
    read -r total refaz testes processador < <(rodada $((3000 + i)))
    tempos+=("$total")
    echo "rodada $i: $total s (atualização $refaz s, testes $testes s; $processador s de processador;" \
        "mais lentos: $(mais_lentos))"
done
mediana=$(printf '%s\n' "${tempos[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
processador=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
tabela=$(
    echo "Medido em $(date +%F) por \`bench/testes.sh\`, presos aos núcleos $nucleos, de $(nproc --all)" \
        "(${processador:-processador desconhecido}), $repeticoes rodadas."
    echo
    echo "| atualização e comando de testes em 2 núcleos | segundos |"
    echo "|---|---:|"
    echo "| mediana | ${mediana/./,} |"
    echo "| rodadas | $(printf '%s\n' "${tempos[@]}" | sed 's/\./,/' | paste -sd ' ' | sed 's/ /; /g') |"
)
echo
echo "$tabela"
if [ -n "$atualiza" ]; then
    cd "$raiz"
    awk -v tabela="$tabela" '
        /^<!-- bench\/testes.sh -->$/ { print; print tabela; dentro = 1; next }
        /^<!-- fim -->$/ { dentro = 0 }
        !dentro { print }
    ' bench/README.md >bench/README.md.novo
    mv bench/README.md.novo bench/README.md
    echo "bench/README.md refeito"
fi
