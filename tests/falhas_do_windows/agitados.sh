#!/usr/bin/env bash
# Outro programa do Windows que não para ao lado da execução: toma e solta
# a trava (LockFileEx) sem pausa, ou abre o arquivo sem partilhar a escrita
# e o fecha sem pausa. A execução espera por ele quando preciso e vai até o
# fim, exata; nunca desiste por um instante de azar.
#
# Uso: agitados.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
# No ambiente, OUTRO_DO_WINDOWS (ajudantes/outro_do_windows.cpp).
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

# Do jeito $1, já em curso: as execuções seguem até 30 ou mais, 10 delas
# tendo encontrado o outro (o aviso da espera); numa máquina ocupada demais
# para isso em 60 s, a linha fica pulada.
agitado() {
    limpa
    poe_antigo
    agita_no_windows "$1"
    local i=0 encontraram=0 inicio=$SECONDS
    until ((i >= 30 && encontraram >= 10)) || ((SECONDS - inicio >= 60)); do
        i=$((i + 1))
        roda
        if [ "$status" -ne 0 ] || ! tem_texto "$saida" "$texto_completo"; then
            reprova "a execução $i terminou com $status: $(tail -c 100 "$saida") $(cat "$erros")"
        fi
        if tem_texto "$erros" "$esperando"; then
            encontraram=$((encontraram + 1))
        else
            tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
        fi
        confere_dados_completos
    done
    kill "$agitado_pid"
    echo "$encontraram de $i execuções encontraram o outro com o arquivo"
    ((encontraram >= 10)) || pula "a máquina ocupada demais: só $encontraram de $i execuções encontraram o outro com o arquivo em 60 s"
}

verifica "outro programa do Windows toma e solta a trava sem parar" agitado agita_trava
verifica "outro programa do Windows abre sem partilhar a escrita e fecha sem parar" agitado agita_aberto
fim_do_caso
