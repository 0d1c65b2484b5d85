#!/usr/bin/env bash
# Refaz formato/funcionario.svg, o diagrama do registro, de
# formato/funcionario.ksy: o compilador do Kaitai Struct (de
# formato/package-lock.json, instalado em build/npm) escreve o grafo, e o
# dot do Graphviz o desenha. O diagrama leva num comentário a chave do que o
# fez (a soma SHA-256 da descrição e dos scripts que a desenham), para que
# scripts/refaz_esperado.sh não o refaça quando nada disso mudou.
# Depois de mudar a descrição; tests/desenho.sh confere que o diagrama é o
# que ela dá.
#
#   scripts/desenha_formato.sh          (pede node, npm e dot, do graphviz)
#   scripts/desenha_formato.sh --chave  só a chave do que o faria agora
set -euo pipefail
cd "$(dirname "$0")/.."
chave=$(cat formato/funcionario.ksy formato/desenha.js formato/descricao.js formato/package-lock.json \
    scripts/desenha_formato.sh 2>/dev/null | sha256sum | cut -d' ' -f1)
if [ "${1:-}" = --chave ]; then
    echo "$chave"
    exit
fi
bash tests/pacotes_do_formato.sh formato "${PACOTES_DO_FORMATO:-build/npm}" >/dev/null ||
    { echo "sem os pacotes do npm, o diagrama não foi refeito" >&2; exit 1; }
node formato/desenha.js | dot -Tsvg | sed "1a<!-- desenhado de: $chave -->" >formato/funcionario.svg.novo
mv formato/funcionario.svg.novo formato/funcionario.svg
echo "formato/funcionario.svg refeito de formato/funcionario.ksy"
