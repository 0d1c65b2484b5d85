#!/usr/bin/env bash
# Roda os benchmarks das operações do registro e o custo de uma execução, e
# desenha o gráfico da leitura por posição contra a sequencial. Por padrão
# tudo fica em build/bench (tabelas em Markdown e acesso.png); com
# --atualiza, as tabelas entram em bench/README.md, entre as marcas
# <!-- bench/roda.sh: … -->, e o gráfico em bench/acesso.png; nada mais
# na árvore muda.
#
#   bench/roda.sh              medição completa, em build/bench
#   bench/roda.sh --atualiza   o mesmo, e refaz bench/README.md e bench/acesso.png
#   bench/roda.sh --breve      medição curta, só para ver que tudo roda
set -euo pipefail
cd "$(dirname "$0")/.."
modo=${1:-}
case $modo in
"" | --atualiza | --breve) ;;
*) echo "uso: bench/roda.sh [--atualiza | --breve]" >&2; exit 2 ;;
esac

# O Google Benchmark do Debian é compilado sem otimização e avisa disso a
# cada execução; o aviso é sobre a biblioteca, não sobre o código medido.
sem_aviso() { grep -v 'Library was built as DEBUG' || true; }

cmake --workflow --preset bench >/dev/null
medidas=build/bench

if [ "$modo" = --breve ]; then
    "$medidas/bench/registro_bench" --benchmark_min_time=0.01 2>&1 | sem_aviso
    echo
    bench/execucao.sh "$medidas"
    exit
fi

"$medidas/bench/registro_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --grafico="$medidas/acesso.dat" --tabela="$medidas/operacoes.md" 2>&1 | sem_aviso
gnuplot <<GNUPLOT
set terminal png size 640,400 font ",10"
set output "$medidas/acesso.png"
set title "Leitura de um registro sorteado"
set xlabel "registros no arquivo"
set ylabel "tempo por leitura (ns)"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xrange [50:2000000]
set key top left
set grid
plot "$medidas/acesso.dat" using 1:2 with linespoints lw 2 pt 7 title "por posição (fseek a k × $(python3 tests/descricao.py formato/funcionario.ksy --tamanho))", \
     "$medidas/acesso.dat" using 1:3 with linespoints lw 2 pt 5 title "sequencial (lê os k anteriores)"
GNUPLOT
echo "gráfico: $medidas/acesso.png"
echo
bench/execucao.sh "$medidas" | tee "$medidas/execucao.md"

{
    processador=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
    # O registro medido: depois de uma mudança no registro, estes números
    # são os de outro, e a linha o diz.
    echo "Medido em $(date +%F), com o registro de $(python3 tests/descricao.py formato/funcionario.ksy --tamanho) bytes," \
        "por \`bench/roda.sh\` em $(nproc) de $(nproc --all) núcleos de uma máquina $(uname -m)" \
        "(${processador:-processador desconhecido}), $(c++ --version | head -n 1), compilação Release;" \
        "mediana de 3 repetições:"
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
' bench/README.md >"$medidas/README.md"
if [ "$modo" = --atualiza ]; then
    cp "$medidas/README.md" bench/README.md
    cp "$medidas/acesso.png" bench/acesso.png
    echo "bench/README.md e bench/acesso.png refeitos"
else
    echo "tabelas em $medidas/*.md e bench/README.md com elas em $medidas/README.md;" \
        "bench/roda.sh --atualiza os põe na árvore"
fi
