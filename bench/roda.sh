#!/usr/bin/env bash
# Roda os benchmarks das operações do registro e o custo de uma execução,
# desenha bench/acesso.png (leitura por posição contra leitura sequencial) e
# põe as tabelas medidas no README, entre as marcas <!-- bench/roda.sh: … -->.
#
#   bench/roda.sh           medição completa; refaz bench/acesso.png e as tabelas do README
#   bench/roda.sh --breve   medição curta, só para ver que tudo roda
set -euo pipefail
cd "$(dirname "$0")/.."
breve=false
[ "${1:-}" = --breve ] && breve=true

cmake --workflow --preset bench >/dev/null
medidas=build/bench

if $breve; then
    "$medidas/bench/registro_bench" --benchmark_min_time=0.01
    echo
    bench/execucao.sh "$medidas"
    exit
fi

"$medidas/bench/registro_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --grafico="$medidas/acesso.dat" --tabela="$medidas/operacoes.md"
gnuplot <<GNUPLOT
set terminal png size 640,400 font ",10"
set output "bench/acesso.png"
set title "Leitura de um registro sorteado"
set xlabel "registros no arquivo"
set ylabel "tempo por leitura (ns)"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xrange [50:2000000]
set key top left
set grid
plot "$medidas/acesso.dat" using 1:2 with linespoints lw 2 pt 7 title "por posição (fseek a k × 88)", \
     "$medidas/acesso.dat" using 1:3 with linespoints lw 2 pt 5 title "sequencial (lê os k anteriores)"
GNUPLOT
echo "gráfico: bench/acesso.png"
echo
bench/execucao.sh "$medidas" | tee "$medidas/execucao.md"

{
    echo "Medido em $(date +%F) por \`bench/roda.sh\` ($(uname -m), $(c++ --version | head -n 1)," \
        "compilação Release), mediana de 3 repetições:"
    echo
    cat "$medidas/operacoes.md"
} >"$medidas/medicao.md"
# Cada bloco entre <!-- bench/roda.sh: NOME --> e <!-- fim --> passa a ser
# o arquivo NOME.md da medição.
awk -v medidas="$medidas" '
    /^<!-- bench\/roda.sh: [a-z]+ -->$/ {
        print
        arquivo = medidas "/" $3 ".md"
        while ((getline linha < arquivo) > 0) print linha
        close(arquivo)
        dentro = 1
        next
    }
    /^<!-- fim -->$/ { dentro = 0 }
    !dentro { print }
' README.md >"$medidas/README.md"
mv "$medidas/README.md" README.md
echo "tabelas do README refeitas"
