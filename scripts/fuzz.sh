#!/usr/bin/env bash
# Compila o alvo do libFuzzer e o roda por SEGUNDOS segundos (padrão: 60)
# a partir do corpus semente de fuzz/corpus. Um achado faz o script falhar e
# fica em build/fuzz/achados/.
#
#   scripts/fuzz.sh [SEGUNDOS]
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-60}

cmake --workflow --preset fuzz >/dev/null
corpus=build/fuzz/corpus
achados=build/fuzz/achados/
mkdir -p "$corpus" "$achados"
# O corpus que cresce fica na compilação; o semente, versionado, não é tocado.
build/fuzz/fuzz/le_fuzzer -max_total_time="$segundos" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$achados" "$corpus" fuzz/corpus
