#!/usr/bin/env bash
# Outro programa troca sem parar o que o nome leva, um FIFO com um leitor
# esperando e um arquivo comum, enquanto execuções começam: o olhar ao nome e
# a abertura são um passo só (O_PATH), e o FIFO nunca é aberto. Cada execução
# termina exata, ou com "Erro ao abrir arquivo" (o nome mudou a cada
# tentativa), e o leitor continua esperando até alguém escrever no FIFO.
# Também sem corrida: o FIFO posto sob o nome logo depois do olhar.
#
# Uso: troca_por_fifo.sh PROGRAMA DIRETORIO_ESPERADO
# partes: 3
# no Windows: o Windows não tem FIFOs sob um nome no disco: um cano tem nome só em \\.\pipe\
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"
precisa python3

# Só conta a execução em que a troca caiu entre o olhar e a abertura: logo
# antes e logo depois de abrir para ler e gravar, o nome levava ao FIFO
# (ajudantes/fifo_na_abertura.cpp). As execuções seguem, de 48 em 48, até 5
# delas terem tido o FIFO na abertura; numa máquina ocupada demais para
# isso em 60 s, a linha fica pulada, dizendo quanto houve.
lote=48 na_abertura_minimo=5 prazo=60

# $1: "link" para um link simbólico para o FIFO; vazio para um link físico.
troca() {
    [ -n "${BIBLIOTECA_FIFO_NA_ABERTURA:-}" ] || pula "sem a biblioteca que vê o FIFO na abertura"
    limpa
    local fifo=$trabalho/fifo comum=$trabalho/comum.dat para=$trabalho/para
    rm -f "$fifo" "$comum" "$para" "$para.trocas" "$trabalho/lido"
    mkfifo "$fifo"
    : >"$comum"
    cat "$fifo" >"$trabalho/lido" 2>/dev/null &
    local leitor=$!
    python3 "$ajudantes/troca.py" "$execucao/funcionario.dat" "$fifo" "$comum" "$para" ${1:-} &
    local trocador=$!
    # As execuções só começam com as trocas já em curso.
    local i=0 antes trocas=0 na_abertura=0 inicio=$SECONDS
    rm -f "$trabalho/na_abertura"
    while [ ! -s "$para.trocas" ] && ((SECONDS - inicio < 30)); do sleep 0.05; done
    read -r antes <"$para.trocas" 2>/dev/null || reprova "o trocador não começou em 30 s"
    until ((na_abertura >= na_abertura_minimo)) || ((SECONDS - inicio >= prazo)); do
        # Oito de cada vez, um shell para cada 6 execuções; a biblioteca só
        # nelas (numa compilação com sanitizadores, ela pede o runtime deles).
        # Cada uma com o prazo de uma execução, pelo relógio de com_prazo
        # (lib/execucao.sh): uma que espera pelo FIFO é morta e reprova pelo
        # código.
        seq $((i + 1)) $((i + lote)) | {
            export -f relogio pausa
            export prazo_da_execucao trabalho
            nice -n 10 xargs -P 8 -n 6 bash -c '
                cd "$1" || exit 1
                for i in "${@:5}"; do
                    ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=$4 FIFO_NA_ABERTURA=$3/na_abertura \
                        "$2" >"$3/saida.$i" 2>"$3/erros.$i" &
                    execucao=$!
                    relogio "$execucao" "$3/passou.$i"
                    relogio_pid=$!
                    wait "$execucao"
                    codigo=$?
                    kill -KILL "$relogio_pid" 2>/dev/null
                    wait "$relogio_pid" 2>/dev/null
                    [ ! -e "$3/passou.$i" ] || codigo="$prazo_da_execucao s, esperando"
                    echo "$codigo" >"$3/status.$i"
                done' - "$execucao" "$programa" "$trabalho" "$BIBLIOTECA_FIFO_NA_ABERTURA"
        }
        i=$((i + lote))
        read -r trocas <"$para.trocas"
        trocas=$((trocas - antes))
        [ ! -e "$trabalho/na_abertura" ] || na_abertura=$(grep -c . "$trabalho/na_abertura")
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
    echo "$trocas trocas durante $execucoes execuções, $na_abertura com o FIFO sob o nome na abertura; $exatas exatas, $recusadas recusadas"
    ((na_abertura >= na_abertura_minimo)) ||
        pula "a máquina ocupada demais: só $na_abertura de $execucoes execuções tiveram o FIFO sob o nome na abertura em $prazo s, menos de $na_abertura_minimo"
}

# Sem corrida: o FIFO posto sob o nome logo depois do olhar, em cada
# execução (ajudantes/troca_pelo_fifo.cpp). Ela abre o arquivo que olhou,
# não o nome, e termina exata ou com "Erro ao abrir arquivo".
logo_depois_do_olhar() {
    [ -n "${BIBLIOTECA_TROCA_PELO_FIFO:-}" ] || pula "sem a biblioteca que troca o nome pelo FIFO"
    local fifo=$trabalho/fifo i
    rm -f "$fifo" "$trabalho/lido"
    mkfifo "$fifo"
    cat "$fifo" >"$trabalho/lido" 2>/dev/null &
    local leitor=$!
    for ((i = 0; i < 3; i++)); do
        limpa
        : >"$execucao/funcionario.dat"
        ln "$fifo" "$trabalho/fifo.$i"
        roda env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_TROCA_PELO_FIFO" \
            TROCA_PELO_FIFO="$trabalho/fifo.$i"
        kill -0 "$leitor" 2>/dev/null || reprova "o leitor do FIFO parou de esperar: o FIFO foi aberto"
        [ -p "$execucao/funcionario.dat" ] || reprova "o FIFO não foi posto sob o nome"
        if [ "$status" -ne 0 ]; then
            confere_status 1
            tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
        else
            tem_texto "$saida" "$texto_completo" || reprova "a saída difere da execução normal"
        fi
        tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
    done
    echo "linha de depois" >"$fifo"
    wait "$leitor"
}

# No caminho posix-generico, sem O_PATH, o olhar é um stat e a abertura é
# pelo nome: o FIFO posto sob o nome logo antes dela
# (ajudantes/troca_pelo_fifo.cpp, com TROCA_NA_ABERTURA_PELO_NOME) é aberto,
# como PORTABILIDADE.md diz, sem esperar por ele, e a execução, que confere
# o que abriu, termina com "Erro ao abrir arquivo".
antes_da_abertura_pelo_nome() {
    [ -n "${FUNCIONARIO_POSIX_GENERICO:-}" ] ||
        pula "precisa da compilação posix-generico, a única daqui que olha com stat e abre pelo nome"
    [ -n "${BIBLIOTECA_TROCA_PELO_FIFO:-}" ] || pula "sem a biblioteca que troca o nome pelo FIFO"
    local fifo=$trabalho/fifo i
    rm -f "$fifo"
    mkfifo "$fifo"
    for ((i = 0; i < 3; i++)); do
        limpa
        poe_antigo
        ln "$fifo" "$trabalho/fifo.$i"
        roda env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_TROCA_PELO_FIFO" \
            TROCA_PELO_FIFO="$trabalho/fifo.$i" TROCA_NA_ABERTURA_PELO_NOME=1
        [ -p "$execucao/funcionario.dat" ] || reprova "o FIFO não foi posto sob o nome"
        confere_status 1
        tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
        tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
    done
}

verifica "um FIFO com um leitor, trocado por link físico" fora_do_posix_generico "$fifo_pelo_nome" troca
verifica "um link simbólico para o FIFO" fora_do_posix_generico "$fifo_pelo_nome" troca link
verifica "um FIFO posto sob o nome logo depois do olhar" fora_do_posix_generico "$fifo_pelo_nome" logo_depois_do_olhar
verifica "um FIFO posto sob o nome logo antes da abertura pelo nome" antes_da_abertura_pelo_nome
fim_do_caso
