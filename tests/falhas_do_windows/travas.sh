#!/usr/bin/env bash
# Outro programa do Windows, sob o mesmo Wine, tem o arquivo travado
# (LockFileEx) ou aberto sem partilhar a escrita: a execução diz uma vez que
# espera e não mexe em nada enquanto ele o tem; quando ele o solta, ou
# quando é morto com o arquivo, ela vai até o fim, exata.
#
# Uso: travas.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
# No ambiente, OUTRO_DO_WINDOWS (ajudantes/outro_do_windows.cpp).
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

# $1: trava ou aberto; $2: solta ou morto.
tomado() {
    limpa
    poe_antigo
    toma_no_windows "$1"
    comeca_esperando
    sleep 0.3
    confere_parada
    if [ "$2" = morto ]; then
        kill -KILL "${dono_pid[1]}"
        exec 11>&-
    else
        solta
    fi
    termina_a_espera
}

for jeito in trava aberto; do
    for fim in solta morto; do
        verifica "outro programa do Windows com o arquivo ($jeito), e depois ${fim/#solta/o solta}" tomado "$jeito" "$fim"
    done
done
fim_do_caso
