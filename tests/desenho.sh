#!/usr/bin/env bash
# O diagrama do registro, formato/funcionario.svg, é o que
# formato/funcionario.ksy dá: os mesmos textos, na mesma ordem (cada campo
# com a posição, o tamanho, o tipo e o nome). As coordenadas não contam: elas
# mudam com as fontes da máquina que desenha. E a chave que ele leva é a do
# que o faria agora (scripts/desenha_formato.sh --chave), pela qual a
# atualização sabe que não precisa redesenhá-lo.
#
# Uso: desenho.sh DIRETORIO_FORMATO
set -u
formato=$1
command -v node >/dev/null || { echo "pulado: não há node"; exit 77; }
command -v dot >/dev/null || { echo "pulado: não há dot (instale graphviz)"; exit 77; }
textos() { grep -o '<text[^>]*>[^<]*</text>' | sed 's/<[^>]*>//g'; }
grafo=$(node "$formato/desenha.js")
status=$?
[ "$status" -eq 77 ] && { echo "$grafo"; exit 77; }
[ "$status" -eq 0 ] || exit 1
if ! diff -u --label "formato/funcionario.svg" --label "o que formato/funcionario.ksy dá" \
    <(textos <"$formato/funcionario.svg") <(printf '%s\n' "$grafo" | dot -Tsvg | textos); then
    echo "FALHA: formato/funcionario.svg não é o diagrama de formato/funcionario.ksy;" \
        "scripts/desenha_formato.sh o refaz" >&2
    exit 1
fi
chave=$(bash "$formato/../scripts/desenha_formato.sh" --chave)
grep -q -F "<!-- desenhado de: $chave -->" "$formato/funcionario.svg" || {
    echo "FALHA: formato/funcionario.svg não leva a chave de agora ($chave);" \
        "scripts/desenha_formato.sh o refaz" >&2
    exit 1
}
echo "ok: formato/funcionario.svg é o diagrama de formato/funcionario.ksy ($(textos <"$formato/funcionario.svg" | wc -l) textos)"
