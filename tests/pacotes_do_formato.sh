#!/usr/bin/env bash
# Instala em DESTINO/node_modules (build/npm, fora das fontes e o mesmo para
# todas as compilações), uma vez por clone, os pacotes do npm que conferem a
# descrição do formato, nas versões fixadas em formato/package-lock.json.
# Sem npm, ou sem resposta do registro em poucos segundos (sem rede, ou com
# npm_config_offline=true e nada no cache do npm), sai com 77 (pulado)
# dizendo por quê; os testes que usam os pacotes ficam então pulados também.
#
# Uso: pacotes_do_formato.sh DIRETORIO_FORMATO DESTINO
set -u
formato=$1 destino=$2
mkdir -p "$destino"
# Duas compilações testadas ao mesmo tempo instalam uma de cada vez.
if command -v flock >/dev/null && [ -z "${PACOTES_TRAVADOS:-}" ]; then
    PACOTES_TRAVADOS=1 exec flock "$destino" bash "$0" "$@"
fi
instalados=$destino/node_modules/.package-lock.json
if [ -f "$instalados" ] && [ "$instalados" -nt "$formato/package-lock.json" ] &&
    cmp -s "$formato/package-lock.json" "$destino/package-lock.json"; then
    echo "pacotes do formato já instalados em $destino/node_modules"
    exit 0
fi
command -v npm >/dev/null || { echo "pulado: não há npm (instale nodejs e npm)"; exit 77; }
cp "$formato/package.json" "$formato/package-lock.json" "$destino/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Sem as novas tentativas e esperas do npm (mais de um minuto sem rede).
if ! timeout 300 npm ci --prefix "$destino" --no-audit --no-fund --fetch-retries=0 \
    --fetch-timeout=5000 >"$log" 2>&1; then
    # O motivo numa linha só, a do resumo: a última que o npm disse.
    ultima=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)
    echo "pulado: npm ci não instalou os pacotes (o registro do npm respondeu?): ${ultima:-o npm não disse nada}"
    tail -n 5 "$log"
    rm -rf "$destino/node_modules"
    exit 77
fi
echo "pacotes do formato instalados em $destino/node_modules"
