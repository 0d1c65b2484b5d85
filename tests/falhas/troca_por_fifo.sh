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

# Um FIFO aberto aparece em menos de cem execuções.
execucoes=150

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
    local i
    # Oito de cada vez, um shell para cada 25 execuções.
    for ((i = 1; i <= execucoes; i++)); do echo "$i"; done |
        nice -n 10 xargs -P 8 -n 25 bash -c '
            cd "$1" || exit 1
            for i in "${@:4}"; do
                "$2" >"$3/saida.$i" 2>"$3/erros.$i"
                echo $? >"$3/status.$i"
            done' - "$execucao" "$programa" "$trabalho"
    : >"$para"
    wait "$trocador" || reprova "o trocador falhou (código $?)"
    kill -0 "$leitor" 2>/dev/null || reprova "o leitor do FIFO parou de esperar: o FIFO foi aberto"
    local exatas=0 recusadas=0 codigo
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
    echo "$(cat "$para.trocas") trocas; $exatas execuções exatas, $recusadas recusadas"
    [ "$(cat "$para.trocas")" -gt $((execucoes / 4)) ] || reprova "poucas trocas durante as execuções"
}

verifica "um FIFO com um leitor, trocado por link físico" troca
verifica "um link simbólico para o FIFO" troca link
fim_do_caso
