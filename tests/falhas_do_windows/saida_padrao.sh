#!/usr/bin/env bash
# A saída padrão da execução do Windows cheia (/dev/full), fechada, um cano
# do Linux sem leitor e um cano do Windows (CreatePipe, pelo lançador) sem
# leitor, com buffer e sem (SEM_BUFFER no programa de teste: cada pedaço de
# texto falha na hora). O arquivo vai até o fim, e o erro padrão diz
# "Erro ao escrever na saída padrão", com código 1.
#
# Uso: saida_padrao.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

# $1: cheia, fechada, cano_sem_leitor ou cano_do_windows; $2: com ou sem buffer.
saida_que_falha() {
    limpa
    local antes=(env SEM_BUFFER=0)
    [ "$2" = com ] || antes=(env SEM_BUFFER=1)
    case $1 in
    cheia)
        [ -e /dev/full ] || pula "não há /dev/full"
        roda_com '>/dev/full' "${antes[@]}"
        ;;
    fechada) roda_sem_saida "${antes[@]}" ;;
    cano_sem_leitor) roda_num_cano_sem_leitor "${antes[@]}" ;;
    cano_do_windows)
        antes_do_lancador=("${antes[@]}")
        roda_pelo_lancador cano_fechado
        ;;
    esac
    confere_status 1
    confere_dados_completos
    tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
}

for destino in cheia fechada cano_sem_leitor cano_do_windows; do
    for buffer in com sem; do
        verifica "saída ${destino//_/ }, $buffer buffer" saida_que_falha "$destino" "$buffer"
    done
done
fim_do_caso
