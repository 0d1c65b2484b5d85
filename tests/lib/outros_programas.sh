# shellcheck shell=bash
# Outros programas que têm o arquivo ao mesmo tempo que a execução, e o que
# um caso precisa do sistema para montá-los. Para `source`: pede
# execucao.sh.
#
#   toma TIPO [N [SEGUNDOS]] / solta [N]  outro programa tem o arquivo (ajudantes/dono.py)
#   comeca_esperando / termina_a_espera   a execução em segundo plano, esperando por ele
#   confere_parada                        ela não mexeu em nada enquanto esperava
#   tempo_de_processador                  os segundos de processador dos filhos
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
    if ! espera_texto "$trabalho/pronto.$n" $'pronto\n'; then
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
# saída; $programa_pid é ela, e o tempo de processador dela vai para
# $trabalho/processador. Os donos de toma ficam sem nenhuma ponta de solta.
comeca_esperando() {
    # Sem o aviso da execução anterior, que espera_texto acharia cedo demais.
    rm -f "$saida" "$erros"
    (
        cd "$execucao" && timeout 30 "${antes_do_programa[@]}" "$programa" >"$saida" 2>"$erros"
        status=$?
        tempo_de_processador >"$trabalho/processador"
        exit "$status"
    ) 11>&- 12>&- &
    programa_pid=$!
    espera_texto "$erros" "$esperando" || reprova "não disse que espera: $(cat "$erros")"
    sleep 0.2
    confere_parada
}
confere_parada() {
    cmp -s "$execucao/funcionario.dat" "$trabalho/antigo" || reprova "mexeu no arquivo travado"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
}
# A execução de comeca_esperando termina como a normal, depois de esperar.
termina_a_espera() {
    wait "$programa_pid"
    status=$?
    confere_completa_depois_de_esperar
}

# O tempo de processador, em segundos, que os filhos de quem chama gastaram
# até aqui (o builtin times).
tempo_de_processador() {
    # Num cano ou numa substituição, times rodaria num processo à parte, sem
    # os filhos deste: sempre zero.
    times >"$trabalho/tempos"
    tail -n 1 "$trabalho/tempos" |
        awk '{ for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } print s }'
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
