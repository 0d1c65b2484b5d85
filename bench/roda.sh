#!/usr/bin/env bash
# Roda os benchmarks das operações do registro e o custo de uma execução, e
# desenha bench/acesso.png (leitura por posição contra leitura sequencial).
#
#   bench/roda.sh           medição completa; refaz bench/acesso.png
#   bench/roda.sh --breve   medição curta, só para ver que tudo roda
set -euo pipefail
cd "$(dirname "$0")/.."
breve=false
[ "${1:-}" = --breve ] && breve=true

cmake --workflow --preset bench >/dev/null

if $breve; then
    build/bench/bench/registro_bench --benchmark_min_time=0.01
else
    build/bench/bench/registro_bench --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --grafico=build/bench/acesso.dat
    gnuplot <<'GNUPLOT'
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
plot "build/bench/acesso.dat" using 1:2 with linespoints lw 2 pt 7 title "por posição (fseek a k × 88)", \
     "build/bench/acesso.dat" using 1:3 with linespoints lw 2 pt 5 title "sequencial (lê os k anteriores)"
GNUPLOT
    echo "gráfico: bench/acesso.png"
fi
echo
bench/execucao.sh build/bench
