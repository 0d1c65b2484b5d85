#!/usr/bin/env bash
# Refaz formato/funcionario.svg, o diagrama do registro, de
# formato/funcionario.ksy: o compilador do Kaitai Struct (de
# formato/package-lock.json, instalado em build/npm) escreve o grafo, e o
# dot do Graphviz o desenha.
# Depois de mudar a descrição; tests/desenho.sh confere que o diagrama é o
# que ela dá.
#
#   scripts/desenha_formato.sh          (pede node, npm e dot, do graphviz)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tests/pacotes_do_formato.sh formato "${PACOTES_DO_FORMATO:-build/npm}" >/dev/null ||
    { echo "sem os pacotes do npm, o diagrama não foi refeito" >&2; exit 1; }
node formato/desenha.js | dot -Tsvg >formato/funcionario.svg.novo
mv formato/funcionario.svg.novo formato/funcionario.svg
echo "formato/funcionario.svg refeito de formato/funcionario.ksy"
