#!/usr/bin/env bash
# A memória se esgota no meio da execução do Windows: da alocação N em
# diante toda alocação falha, como o operator new padrão falha (cada falha
# chama o tratador instalado, e a memória continua esgotada), para cada N
# até as alocações de uma execução, com a saída num arquivo, num cano e num
# console do Wine.
#
# Uso: memoria.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

conta() {
    limpa
    roda env CONTAGEM_DE_ALOCACOES="$contagem"
    confere_completa
    [ "$(cat "$contagem" 2>/dev/null || echo 0)" -ge 1 ] || reprova "o programa de teste não contou as alocações"
}

# O desfecho que falha.memoria aceita no Linux: exato, ou código 1 com
# "Erro ao abrir arquivo" ou "Memória insuficiente", uma vez.
aceito() {
    case $status:$mensagem in
    0: | "1:Erro ao abrir arquivo" | "1:Memória insuficiente") ;;
    *) reprova "código $status com \"$mensagem\"" ;;
    esac
}

esgota() {
    local onde=$1 n=$2
    limpa
    poe_antigo
    case $onde in
    arquivo) roda env FALHA_NA_ALOCACAO="$n" ;;
    cano) roda_por_cano env FALHA_NA_ALOCACAO="$n" ;;
    console) roda_no_console env FALHA_NA_ALOCACAO="$n" ;;
    esac
    if [ "$onde" = console ]; then
        confere_tela
    else
        confere_desfecho
    fi
    aceito
}

verifica "sem falha, contando as alocações" conta
alocacoes=$(cat "$contagem" 2>/dev/null || echo 0)
for onde in arquivo cano console; do
    for ((n = 1; n <= alocacoes + 1; n++)); do
        verifica "no $onde, a memória esgotada da alocação $n de $alocacoes em diante" esgota "$onde" "$n"
    done
done
fim_do_caso
