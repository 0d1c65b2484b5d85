# shellcheck shell=bash
# Outros programas que têm o arquivo ao mesmo tempo que a execução, e o que
# um caso precisa do sistema para montá-los. Para `source`: pede
# execucao.sh.
#
#   toma TIPO [N [SEGUNDOS]] / solta [N]  outro programa tem o arquivo (ajudantes/dono.py)
#   comeca_esperando / termina_a_espera   a execução em segundo plano, esperando por ele
#   confere_parada                        ela não mexeu em nada enquanto esperava
#   pid_do_programa                       o processo da execução em segundo plano
#   confere_que_dorme PID                 ele dorme, não gira, durante 1 s
#   espera_na_fila N                      ela espera no núcleo pela trava do dono N
#   comeca_agitado MODO                   ajudantes/agitado.cpp, já em curso
#   como_outro_usuario                    $usuario: o prefixo que roda como 65534, se root
#   num_espaco_de_montagens "$0" "$@"     o caso de novo, onde pode montar

# shellcheck source=../lib/execucao.sh
source "${BASH_SOURCE[0]%/*}/execucao.sh"

ajudantes=$(cd "${BASH_SOURCE[0]%/*}/../ajudantes" && pwd)

# Outro programa toma funcionario.dat em $execucao do jeito $1 (os de
# ajudantes/dono.py, com os segundos $3, se dados) e diz que está pronto. Os
# que esperam o fim da entrada soltam o arquivo em solta. Com $2 (1, o
# padrão, ou 2), dois donos ao mesmo tempo.
toma() {
    precisa python3
    local n=${2:-1}
    rm -f "$trabalho/pronto.$n" "$trabalho/pronto.$n.fim" "$trabalho/solta.$n"
    mkfifo "$trabalho/solta.$n"
    # Sem a ponta de escrita de outro dono, que o faria esperar para sempre.
    python3 "$ajudantes/dono.py" "$1" "$execucao/funcionario.dat" "$trabalho/pronto.$n" ${3:+"$3"} \
        <"$trabalho/solta.$n" 11>&- 12>&- &
    dono_pid[n]=$!
    eval "exec 1$n>\"\$trabalho/solta.\$n\""
    if ! espera_texto "$trabalho/pronto.$n" $'pronto\n' "${dono_pid[n]}"; then
        eval "exec 1$n>&-"
        wait "${dono_pid[n]}"
        grep -q '^sem lease' "$trabalho/pronto.$n" 2>/dev/null && pula "$(cat "$trabalho/pronto.$n")"
        reprova "o dono não tomou o arquivo"
    fi
}
solta() {
    local n=${1:-1}
    eval "exec 1$n>&-"
    wait "${dono_pid[n]}" || reprova "o dono $n falhou"
}
dono_pid=()
# O que comeca_esperando põe antes do programa (um env com um LD_PRELOAD).
antes_do_programa=()

# Começa a execução em segundo plano e espera que ela diga que espera, sem
# ter mexido em funcionario.dat (o antigo de poe_antigo) nem escrito na
# saída; $programa_pid é ela. Os donos de toma ficam sem nenhuma ponta de
# solta.
comeca_esperando() {
    # Do Windows, com CR LF.
    local aviso=$esperando vez
    [ -z "$quebras_crlf" ] || aviso=${esperando//$'\n'/$'\r\n'}
    # Sob o Wine, de novo se ele não a começou (de_novo_se_o_wine_falhou,
    # lib/execucao.sh).
    for ((vez = 1; vez <= 5; vez++)); do
        # Sem o aviso da execução anterior, que espera_texto acharia cedo demais.
        rm -f "$saida" "$erros"
        marca_o_comeco
        # Como roda_uma_vez (lib/execucao.sh), sem processos no meio, e com
        # o prazo de toda execução desde já (até termina_a_espera).
        tira_a_armadilha
        (
            cd "$execucao" &&
                exec "${sinais_padrao[@]}" "${antes_do_programa[@]}" "${emulador[@]}" "$programa" \
                    >"$saida" 2>"$erros" <&"$entrada_do_caso" {entrada_do_caso}<&-
        ) 11>&- 12>&- &
        programa_pid=$!
        comeca_o_prazo "$programa_pid"
        espera_texto "$erros" "$aviso" "$programa_pid" && break
        espera_no_prazo
        [ ${#emulador[@]} -gt 0 ] && o_wine_nao_comecou || reprova "não disse que espera: $(cat "$erros")"
    done
    ((vez <= 5)) || reprova "o Wine não começou a execução em cinco vezes: $(cat "$saida" "$erros")"
    sleep 0.2
    confere_parada
}
confere_parada() {
    cmp -s "$execucao/funcionario.dat" "$trabalho/antigo" || reprova "mexeu no arquivo travado"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
}
# A execução de comeca_esperando termina como a normal, depois de esperar,
# no prazo de toda execução (com_prazo, lib/execucao.sh).
termina_a_espera() {
    espera_no_prazo
    sem_cr
    confere_completa_depois_de_esperar
}

# O processo da cópia do programa que roda agora (uma só).
pid_do_programa() {
    pgrep -x -f -- "$programa" | head -n 1
}

# A execução em segundo plano espera no núcleo pela trava do dono $1 (de
# toma): em /proc/locks, uma linha "->" logo abaixo da trava que o processo
# dele tem sobre funcionario.dat. Falha, em vez de esperar, se a execução
# terminou; em até 30 s.
espera_na_fila() {
    local inode i
    [ -r /proc/locks ] || pula "sem /proc/locks"
    inode=$(stat -c %i "$execucao/funcionario.dat") || return 1
    for ((i = 0; i < 1500; i++)); do
        awk -v dono="${dono_pid[$1]}" -v inode="$inode" '
            $2 != "->" && $5 == dono && $6 ~ ":" inode "$" { trava[$1] = 1 }
            $2 == "->" && ($1 in trava) { achou = 1 }
            END { exit !achou }' /proc/locks && return 0
        kill -0 "$programa_pid" 2>/dev/null || return 1
        sleep 0.02
    done
    return 1
}

# O processo $1 dorme enquanto espera: de 1 s, fica menos da metade rodando
# ou na fila para rodar (/proc/PID/schedstat, o tempo no processador e o
# tempo na fila). Quem gira sem parar fica o tempo todo numa das duas, por
# mais ocupada que a máquina esteja; quem dorme, quase nada.
confere_que_dorme() {
    local no_comeco no_fim inicio fim ocupado
    read -r -a no_comeco <"/proc/$1/schedstat" 2>/dev/null || pula "sem /proc/PID/schedstat"
    inicio=${EPOCHREALTIME/[.,]/}
    sleep 1
    read -r -a no_fim <"/proc/$1/schedstat" 2>/dev/null || reprova "o processo $1 terminou durante a espera"
    fim=${EPOCHREALTIME/[.,]/}
    # Nanossegundos ocupados em microssegundos de relógio, em por cento.
    ocupado=$(((no_fim[0] + no_fim[1] - no_comeco[0] - no_comeco[1]) / 10 / (fim - inicio)))
    ((ocupado < 50)) || reprova "ocupado $ocupado% de $(((fim - inicio) / 1000)) ms de espera: não dorme"
}

# Outro programa que não para (ajudantes/agitado.cpp, do jeito $1, sobre
# funcionario.dat em $execucao), já em curso quando volta; $agitado_pid é
# ele.
comeca_agitado() {
    [ -n "${AGITADO:-}" ] || pula "sem o ajudante agitado"
    rm -f "$trabalho/agitado_pronto"
    "$AGITADO" "$1" "$execucao/funcionario.dat" 120 "$trabalho/agitado_pronto" &
    # shellcheck disable=SC2034 # para os casos
    agitado_pid=$!
    espera_texto "$trabalho/agitado_pronto" "" "$agitado_pid" || reprova "o ajudante agitado não começou"
}

# Roda de novo o caso $1, com os argumentos seguintes, num espaço de
# montagens só dele (unshare -m como root, -rm como usuário), onde ele pode
# montar e desmontar; dentro dele, volta e o caso segue.
num_espaco_de_montagens() {
    [ -z "${DENTRO_DO_ESPACO:-}" ] || return 0
    precisa unshare
    local forma
    for forma in "-m" "-rm"; do
        if unshare $forma true 2>/dev/null; then
            DENTRO_DO_ESPACO=1 exec unshare $forma bash "$@"
        fi
    done
    pula "unshare -m e unshare -rm não são permitidos aqui"
}

# Para root os bits de permissão não impedem nada: $usuario é então o
# prefixo que roda como o usuário 65534; para os demais, vazio.
como_outro_usuario() {
    usuario=()
    if [ "$(id -u)" -eq 0 ]; then
        precisa setpriv
        usuario=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        "${usuario[@]}" test -x "$programa" || pula "o usuário 65534 não alcança $trabalho"
    fi
}
