#!/usr/bin/env bash
# Outros programas que não param ao lado da execução: um que toma e solta a
# trava sem pausa, um que cria e apaga o nome sem pausa, e uma camada de
# travas que se contradiz. A execução espera dormindo, ou olha o nome de
# novo, e nunca desiste por um instante de azar.
#
# Uso: agitados.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, AGITADO (ajudantes/agitado.cpp) e BIBLIOTECA_CONTRADITORIO
# (ajudantes/contraditorio.cpp).
# partes: 2
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"

# Outro programa que toma e solta a trava sem pausa (ajudantes/agitado.cpp,
# do jeito $1): cada uma de 30 execuções espera por ele quando preciso e vai
# até o fim, exata; nenhuma toma um instante sem dono por uma recusa (uma
# recusa assim aparece em menos de dez).
agitado() {
    [ -n "${AGITADO:-}" ] || pula "sem o ajudante agitado"
    limpa
    poe_antigo
    nice -n 19 "$AGITADO" "$1" "$execucao/funcionario.dat" 120 &
    local agitado_pid=$! i
    for ((i = 0; i < 30; i++)); do
        roda
        if [ "$status" -ne 0 ] || ! tem_texto "$saida" "$texto_completo"; then
            kill "$agitado_pid"
            reprova "a execução $i de 30 terminou com $status: $(tail -c 100 "$saida")"
        fi
        tem_texto "$erros" "" || tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
        confere_dados_completos
    done
    kill "$agitado_pid"
}

# Uma camada de travas que se contradiz (ajudantes/contraditorio.cpp: a
# trava de registro ocupada sem esperar, com dono, e dada na hora
# esperando): a execução espera para sempre, mas dormindo, sem mexer no
# arquivo; em 2 s, menos de 0,1 s de processador.
contraditoria() {
    [ -n "${BIBLIOTECA_CONTRADITORIO:-}" ] || pula "sem a biblioteca que contradiz as travas"
    limpa
    poe_antigo
    (
        cd "$execucao" &&
            timeout 2 env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_CONTRADITORIO" \
                "$programa" >"$saida" 2>"$erros"
        echo $? >"$trabalho/status"
        tempo_de_processador >"$trabalho/processador"
    )
    status=$(cat "$trabalho/status")
    [ "$status" -eq 124 ] || reprova "código de saída $status; devia esperar até ser parada"
    awk -v s="$(cat "$trabalho/processador")" 'BEGIN { exit !(s < 0.1) }' ||
        reprova "gastou $(cat "$trabalho/processador") s de processador em 2 s de espera"
    confere_intocado "esperava"
}

# Outro programa cria o nome, exclusivo, e o apaga, sem parar
# (ajudantes/agitado.cpp): cada uma de 25 execuções, sob strace, vai até o
# fim com a saída exata (o arquivo pode ser o do outro, que o apaga), ou
# termina com "Erro ao abrir arquivo" depois de olhar o nome as dez vezes.
nome_agitado() {
    [ -n "${AGITADO:-}" ] || pula "sem o ajudante agitado"
    precisa strace
    limpa
    nice -n 19 "$AGITADO" cria "$execucao/funcionario.dat" 120 &
    local agitado_pid=$! i olhares
    for ((i = 0; i < 25; i++)); do
        # O arquivo da execução anterior sai: com ele sob o nome, o outro não
        # cria mais nada.
        rm -f "$execucao/funcionario.dat"
        roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=openat
        olhares=$(grep -c 'funcionario.dat", [^)]*O_PATH' "$trabalho/rastro")
        if [ "$status" -eq 0 ]; then
            tem_texto "$saida" "$texto_completo" || { kill "$agitado_pid"; reprova "a saída da execução $i difere"; }
        elif ! tem_texto "$saida" $'Erro ao abrir arquivo\n' || [ "$olhares" -ne 10 ]; then
            kill "$agitado_pid"
            reprova "a execução $i terminou com $status depois de olhar o nome $olhares vezes: $(cat "$saida")"
        fi
    done
    kill "$agitado_pid"
}

for jeito in ofd posix; do
    verifica "outro programa toma e solta a trava $jeito sem parar" agitado "$jeito"
done
verifica "um nome criado e apagado sem parar por outro" nome_agitado
verifica "uma camada de travas que se contradiz" contraditoria
fim_do_caso
