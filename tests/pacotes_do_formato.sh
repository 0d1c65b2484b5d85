#!/usr/bin/env bash
# Instala em formato/node_modules, uma vez por clone, os pacotes do npm que
# conferem a descrição do formato, nas versões fixadas em
# formato/package-lock.json. Sem npm, ou sem resposta do registro em poucos
# segundos (sem rede, ou com npm_config_offline=true e nada no cache do npm),
# sai com 77 (pulado) dizendo por quê; os testes que usam os pacotes ficam
# então pulados também.
#
# Uso: pacotes_do_formato.sh DIRETORIO_FORMATO
set -u
formato=$1
instalados=$formato/node_modules/.package-lock.json
# Duas compilações testadas ao mesmo tempo instalam uma de cada vez.
if command -v flock >/dev/null && [ -z "${PACOTES_TRAVADOS:-}" ]; then
    PACOTES_TRAVADOS=1 exec flock "$formato/package-lock.json" bash "$0" "$@"
fi
if [ -f "$instalados" ] && [ "$instalados" -nt "$formato/package-lock.json" ]; then
    echo "pacotes do formato já instalados em $formato/node_modules"
    exit 0
fi
command -v npm >/dev/null || { echo "pulado: não há npm (instale nodejs e npm)"; exit 77; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Sem as novas tentativas e esperas do npm (mais de um minuto sem rede).
if ! timeout 300 npm ci --prefix "$formato" --no-audit --no-fund --fetch-retries=0 \
    --fetch-timeout=5000 >"$log" 2>&1; then
    echo "pulado: npm ci não instalou os pacotes (o registro do npm respondeu?):"
    tail -n 5 "$log"
    rm -rf "$formato/node_modules"
    exit 77
fi
echo "pacotes do formato instalados em $formato/node_modules"
