#!/usr/bin/env bash
# Confere que cada link relativo de cada documento em Markdown sob DIRETORIO
# leva a um arquivo que está lá: nas fontes, e nas cópias instaladas
# (/usr/share/doc/funcionario, o zip), que levam o que os seus links mostram.
#
# Uso: links.sh DIRETORIO
set -u
raiz=$1
quebrados=0
documentos=0
while IFS= read -r -d '' documento; do
    documentos=$((documentos + 1))
    pasta=$(dirname "$documento")
    # Os alvos de [texto](alvo), sem os endereços da web e sem o #trecho.
    while IFS= read -r alvo; do
        alvo=${alvo%%#*}
        [ -n "$alvo" ] || continue
        case $alvo in
        *://* | mailto:*) continue ;;
        esac
        if [ ! -e "$pasta/$alvo" ]; then
            echo "FALHA: ${documento#"$raiz"/} leva a $alvo, que não existe" >&2
            quebrados=$((quebrados + 1))
        fi
    done < <(grep -o '\]([^)]*)' "$documento" | sed 's/^](\(.*\))$/\1/')
done < <(find "$raiz" -name node_modules -prune -o -name build -prune -o -name '*.md' -print0)
[ "$documentos" -gt 0 ] || { echo "FALHA: nenhum documento em $raiz" >&2; exit 1; }
[ "$quebrados" -eq 0 ] || exit 1
echo "ok: os links de $documentos documentos em $raiz levam a arquivos que existem"
