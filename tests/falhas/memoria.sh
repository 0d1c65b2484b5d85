#!/usr/bin/env bash
# Cada alocação do processo falha, uma de cada vez.
#
# Uso: memoria.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_FALHA_DE_MEMORIA: a biblioteca para LD_PRELOAD que
# faz falhar a alocação pedida (ajudantes/falha_de_memoria.cpp).
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
falha_de_memoria=${BIBLIOTECA_FALHA_DE_MEMORIA:-}
if [ -z "$falha_de_memoria" ]; then
    [ -z "${FUNCIONARIO_SANITIZADORES:-}" ] || pula "precisa de uma compilação sem sanitizadores (o ASan troca o malloc)"
    pula "sem a biblioteca de falha de memória: BIBLIOTECA_FALHA_DE_MEMORIA no ambiente (o ctest a dá)"
fi

# Sem falha: tudo exato, e a biblioteca conta as alocações.
conta() {
    limpa
    roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO=0 CONTAGEM_DE_ALOCACOES="$trabalho/contagem"
    confere_completa
    [ "$(cat "$trabalho/contagem" 2>/dev/null || echo 0)" -ge 1 ] ||
        reprova "a biblioteca de falha de memória não contou as alocações"
}

alocacao_falha() {
    limpa
    poe_antigo
    roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO="$1"
    confere_desfecho
    case $status:$mensagem in
    0: | "1:Erro ao abrir arquivo" | "1:Memória insuficiente") ;;
    *) reprova "código $status com \"$mensagem\"" ;;
    esac
}

verifica "sem falha, contando as alocações" conta
alocacoes=$(cat "$trabalho/contagem" 2>/dev/null || echo 0)
for ((n = 1; n <= alocacoes; n++)); do
    verifica "alocação $n de $alocacoes falha" alocacao_falha "$n"
done
fim_do_caso
