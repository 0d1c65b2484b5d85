#!/usr/bin/env bash
# Outro programa troca sem parar o que o nome leva, um FIFO com um leitor
# esperando e um arquivo comum, enquanto execuções começam: o olhar ao nome e
# a abertura são um passo só (O_PATH), e o FIFO nunca é aberto. Cada execução
# termina exata, ou com "Erro ao abrir arquivo" (o nome mudou a cada
# tentativa), e o leitor continua esperando até alguém escrever no FIFO.
#
# Uso: troca_por_fifo.sh PROGRAMA DIRETORIO_ESPERADO
# partes: 2
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"
precisa python3

# Um FIFO aberto aparece em menos de cem execuções, com as trocas correndo:
# as execuções seguem, de 48 em 48, até serem 144 ou mais e o trocador ter
# feito durante elas 36 trocas ou mais (uma para cada quatro das 144); numa
# máquina ocupada demais para isso em 60 s, a linha fica pulada, dizendo
# quanto houve.
lote=48 minimo=144 prazo=60

# $1: "link" para um link simbólico para o FIFO; vazio para um link físico.
troca() {
    limpa
    local fifo=$trabalho/fifo comum=$trabalho/comum.dat para=$trabalho/para
    rm -f "$fifo" "$comum" "$para" "$para.trocas" "$trabalho/lido"
    mkfifo "$fifo"
    : >"$comum"
    cat "$fifo" >"$trabalho/lido" 2>/dev/null &
    local leitor=$!
    nice -n 10 python3 "$ajudantes/troca.py" "$execucao/funcionario.dat" "$fifo" "$comum" "$para" ${1:-} &
    local trocador=$!
    # As execuções só começam com as trocas já em curso.
    local i=0 antes trocas=0 inicio=$SECONDS
    while [ ! -s "$para.trocas" ] && ((SECONDS - inicio < 30)); do sleep 0.05; done
    read -r antes <"$para.trocas" 2>/dev/null || reprova "o trocador não começou em 30 s"
    until ((i >= minimo && trocas * 4 >= minimo)) || ((SECONDS - inicio >= prazo)); do
        # Oito de cada vez, um shell para cada 6 execuções.
        seq $((i + 1)) $((i + lote)) |
            nice -n 10 xargs -P 8 -n 6 bash -c '
                cd "$1" || exit 1
                for i in "${@:4}"; do
                    "$2" >"$3/saida.$i" 2>"$3/erros.$i"
                    echo $? >"$3/status.$i"
                done' - "$execucao" "$programa" "$trabalho"
        i=$((i + lote))
        read -r trocas <"$para.trocas"
        trocas=$((trocas - antes))
    done
    : >"$para"
    wait "$trocador" || reprova "o trocador falhou (código $?)"
    kill -0 "$leitor" 2>/dev/null || reprova "o leitor do FIFO parou de esperar: o FIFO foi aberto"
    local execucoes=$i exatas=0 recusadas=0 codigo
    for ((i = 1; i <= execucoes; i++)); do
        read -r codigo <"$trabalho/status.$i"
        case $codigo in
        0)
            tem_texto "$trabalho/saida.$i" "$texto_completo" ||
                reprova "execução $i: a saída difere da execução normal"
            exatas=$((exatas + 1))
            ;;
        1)
            tem_texto "$trabalho/saida.$i" $'Erro ao abrir arquivo\n' ||
                reprova "execução $i: saída: $(cat "$trabalho/saida.$i")"
            recusadas=$((recusadas + 1))
            ;;
        *) reprova "execução $i: código $codigo" ;;
        esac
        [ ! -s "$trabalho/erros.$i" ] || tem_texto "$trabalho/erros.$i" "$esperando" ||
            reprova "execução $i: erro padrão: $(cat "$trabalho/erros.$i")"
    done
    echo "linha de depois" >"$fifo"
    wait "$leitor"
    tem_texto "$trabalho/lido" $'linha de depois\n' || reprova "o leitor leu: $(cat "$trabalho/lido")"
    echo "$trocas trocas durante $execucoes execuções; $exatas exatas, $recusadas recusadas"
    ((trocas * 4 >= minimo)) ||
        pula "a máquina ocupada demais: só $trocas trocas durante $execucoes execuções em $prazo s"
}

verifica "um FIFO com um leitor, trocado por link físico" troca
verifica "um link simbólico para o FIFO" troca link
fim_do_caso
