#!/usr/bin/env bash
# A saída padrão cheia, fechada ou um cano sem leitor, com buffer e sem: sem
# buffer, cada pedaço de texto falha na hora, não só na descarga final.
# SIGPIPE na ação padrão.
#
# Uso: saida_padrao.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_SEM_BUFFER: a biblioteca que tira o buffer da saída.
set -u
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
[ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"

# $1: cheia, fechada ou cano_sem_leitor; $2: com ou sem buffer.
saida_que_falha() {
    limpa
    local antes=()
    [ "$2" = sem ] && antes=(LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER")
    case $1 in
    cheia)
        [ -e /dev/full ] || pula "não há /dev/full"
        roda_com '>/dev/full' env "${antes[@]}"
        ;;
    fechada) roda_sem_saida "${padrao[@]}" "${antes[@]}" ;;
    cano_sem_leitor)
        precisa python3
        (cd "$execucao" && python3 -c 'import os, subprocess, sys
leitura, escrita = os.pipe()
os.close(leitura)
sys.exit(subprocess.run(sys.argv[1:], stdout=escrita).returncode)' "${padrao[@]}" "${antes[@]}" \
            "$programa" 2>"$erros")
        status=$?
        ;;
    esac
    confere_status 1
    confere_dados_completos
    tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
}

for destino in cheia fechada cano_sem_leitor; do
    for buffer in com sem; do
        verifica "saída ${destino//_/ }, $buffer buffer" saida_que_falha "$destino" "$buffer"
    done
done
fim_do_caso
