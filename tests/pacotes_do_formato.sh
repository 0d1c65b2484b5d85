#!/usr/bin/env bash
# Instala em DESTINO os pacotes do npm que conferem a descrição do formato,
# nas versões fixadas em formato/package-lock.json, quando ainda não estão
# lá. Sem npm, ou sem resposta do registro, sai com 77 (pulado) dizendo por
# quê; os testes que usam os pacotes ficam então pulados também.
#
# Uso: pacotes_do_formato.sh DIRETORIO_FORMATO DESTINO
set -u
origem=$1 destino=$2
mkdir -p "$destino"
if [ -d "$destino/node_modules" ] && cmp -s "$origem/package-lock.json" "$destino/package-lock.json"; then
    echo "pacotes do formato já instalados em $destino"
    exit 0
fi
command -v npm >/dev/null || { echo "pulado: não há npm (instale nodejs e npm)"; exit 77; }
cp "$origem/package.json" "$origem/package-lock.json" "$destino/"
if ! timeout 300 npm ci --prefix "$destino" --no-audit --no-fund >"$destino/npm.log" 2>&1; then
    echo "pulado: npm ci não instalou os pacotes (o registro do npm respondeu?):"
    tail -n 5 "$destino/npm.log"
    rm -rf "$destino/node_modules" "$destino/package-lock.json"
    exit 77
fi
echo "pacotes do formato instalados em $destino"
