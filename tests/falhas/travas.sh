#!/usr/bin/env bash
# Outro programa tem o arquivo, com uma trava de cada tipo ou um lease: a
# execução diz que espera, dorme enquanto isso (o processador fica livre) e
# não mexe em nada; depois vai até o fim. Também quando, enquanto ela espera,
# o arquivo é apagado ou outro é posto no lugar: o arquivo sob o nome é o
# desta execução.
#
# Uso: travas.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"

# Quem espera perto de um segundo gasta só uma fração pequena dele no
# processador: dorme no núcleo, não pergunta sem parar.
confere_que_dormiu() {
    awk -v s="$(cat "$trabalho/processador")" 'BEGIN { exit !(s < 0.25) }' ||
        reprova "gastou $(cat "$trabalho/processador") s de processador esperando cerca de 1 s"
}

# $1: o tipo de trava do dono; $2: o que acontece ao arquivo durante a espera.
travado() {
    limpa
    poe_antigo
    toma "$1"
    comeca_esperando
    case $2 in
    intacto) sleep 0.8 ;;
    apagado) rm "$execucao/funcionario.dat" ;;
    trocado) printf 'outro\n' >"$trabalho/outro" && mv "$trabalho/outro" "$execucao/funcionario.dat" ;;
    esac
    solta
    termina_a_espera
    [ "$2" != intacto ] || confere_que_dormiu
}

# Dois donos, um depois do outro: o lockf de um e, enquanto a execução espera
# por ele, o flock de outro. Solto o primeiro, a execução toma as duas de
# novo: não mexe em nada enquanto o segundo tem a sua.
dois_donos() {
    limpa
    poe_antigo
    toma lockf 1
    comeca_esperando
    toma flock 2
    solta 1
    sleep 0.3
    confere_parada
    solta 2
    termina_a_espera
}

# Um dono que espera, ou que quebra a espera desta execução, e a solta sozinho
# (ajudantes/dono.py).
dono_que_solta_sozinho() {
    limpa
    poe_antigo
    toma "$@"
    roda "${padrao[@]}"
    solta
    confere_completa_depois_de_esperar
}

# Um lease de leitura solto 1 s depois de pedido: a abertura espera no
# núcleo, dormindo.
lease() {
    limpa
    poe_antigo
    toma lease 1 1.0
    comeca_esperando
    termina_a_espera
    solta
    confere_que_dormiu
}

# Um dono que solta o lease a cada pedido e o toma de novo logo em seguida,
# por 5 s: a execução entra no primeiro pedido, não quando ele desiste.
lease_de_novo() {
    limpa
    poe_antigo
    toma lease_de_novo
    roda "${padrao[@]}"
    [ ! -e "$trabalho/pronto.1.fim" ] || reprova "só entrou quando o dono desistiu do lease"
    solta
    confere_completa_depois_de_esperar
}

# flock(1) com o próprio funcionario.dat passa ao comando o descritor que
# tem a trava: a execução segue sob ela, que é a de quem a chamou e dura o
# quanto a execução dura, sem dizer que espera; também por um script no
# meio e com -s, uma trava partilhada que é a única. Com -o, flock(1) fecha
# o descritor antes do comando: a execução não tem a trava, espera por quem
# a chamou e não mexe em nada até ser parada. Com um arquivo de trava à
# parte, como o README recomenda, ela vai até o fim. $1: completa ou espera;
# o resto, o que vem antes do programa.
sob_flock() {
    precisa flock
    limpa
    poe_antigo
    local desfecho=$1
    shift
    roda "${padrao[@]}" "$@"
    # O que o strace diz de si (sob_flock_sem_ler) não é da execução.
    sed -i '/^strace: /d' "$erros"
    if [ "$desfecho" = completa ]; then
        confere_completa
        return
    fi
    [ "$status" -eq 124 ] || reprova "código de saída $status; devia esperar até ser parada"
    tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
    confere_intocado "esperava pela trava de quem a chamou"
}

# Quem chamou sob flock(1) morre antes da execução começar: a trava fica
# com o descritor que ela herdou, e a execução segue sob ela.
sob_flock_morto() {
    precisa flock
    limpa
    poe_antigo
    # O true depois: quem morre é filho do subshell, que não o anuncia fora.
    # shellcheck disable=SC2016 # o $PPID e os $N são os do sh
    (
        cd "$execucao" && timeout 20 "${padrao[@]}" flock funcionario.dat \
            sh -c 'kill -9 $PPID; timeout 10 "$0" >"$1" 2>"$2"; echo $? >"$3"' "$programa" "$saida" "$erros" \
            "$trabalho/status"
        true
    ) 2>/dev/null
    local i=0
    while [ ! -s "$trabalho/status" ] && ((i++ < 600)); do sleep 0.02; done
    status=$(cat "$trabalho/status")
    confere_completa
}

# Um descritor herdado do arquivo que não tem trava, ou uma trava
# partilhada herdada ao lado da de outro programa: nenhum dos dois é a
# trava que impede a execução, que espera pelo outro e depois segue.
herdado_sem_ser_a_trava() {
    precisa flock
    limpa
    poe_antigo
    toma "$1"
    local antes=("${padrao[@]}")
    padrao+=("${@:2}")
    comeca_esperando
    padrao=("${antes[@]}")
    solta
    termina_a_espera
}

# Sem ler as travas em /proc (a abertura de /proc/locks ou do fdinfo do
# descritor herdado, o 9, ou a leitura da lista dos descritores falha), não
# se sabe que a trava é herdada: a execução espera, como sem /proc, sem
# mexer em nada.
sob_flock_sem_ler() {
    precisa flock
    precisa strace
    # shellcheck disable=SC2016 # o "$@" é o do sh
    sob_flock espera sh -c 'exec 9<>funcionario.dat && flock 9 && exec "$@"' sh \
        timeout 1 "${sob_strace[@]}" -f -o "$trabalho/rastro" "$@"
    grep -q 'INJECTED' "$trabalho/rastro" || reprova "a falha não caiu numa leitura de /proc"
}

# Outro programa cria funcionario.dat entre o olhar ao nome e a criação
# exclusiva (ajudantes/outro_cria.cpp): a execução olha de novo, abre o
# arquivo do outro e vai até o fim, sem esperar.
criado_por_outro() {
    [ -n "${BIBLIOTECA_OUTRO_CRIA:-}" ] || pula "sem a biblioteca que cria o arquivo antes"
    limpa
    roda "${padrao[@]}" env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_OUTRO_CRIA" \
        ${1:+OUTRO_CRIA_E_APAGA=1}
    confere_completa
}

for dono in flock lockf; do
    for mudanca in intacto apagado trocado; do
        verifica "$dono, arquivo $mudanca durante a espera" travado "$dono" "$mudanca"
    done
done
verifica "lockf de um e, durante a espera, flock de outro" dois_donos
# Cada lado com uma trava esperando a outra seria um impasse.
verifica "quem toma as travas na ordem inversa" dono_que_solta_sozinho ordem_inversa
verifica "um lease de leitura, solto 0,3 s depois de pedido" dono_que_solta_sozinho lease
verifica "um lease de leitura, solto 1 s depois de pedido" lease
verifica "um lease tomado de novo a cada pedido" lease_de_novo
verifica "arquivo criado por outro entre o olhar e a criação" criado_por_outro
verifica "arquivo criado e apagado por outro entre o olhar e a criação" criado_por_outro e_apagado
verifica "sob flock funcionario.dat" sob_flock completa flock funcionario.dat timeout 20
verifica "sob flock -s funcionario.dat, a única trava" sob_flock completa flock -s funcionario.dat timeout 20
verifica "sob flock funcionario.dat, por um script" sob_flock completa \
    flock funcionario.dat sh -c 'exec timeout 20 "$@"' sh
verifica "sob flock funcionario.dat, com flock(1) morto" sob_flock_morto
verifica "sob flock -o funcionario.dat" sob_flock espera flock -o funcionario.dat timeout 0.5
verifica "sob flock funcionario.lock" sob_flock completa flock funcionario.lock timeout 20
verifica "um descritor herdado sem trava, e o flock de outro" herdado_sem_ser_a_trava flock \
    sh -c 'exec 9<funcionario.dat; exec "$@"' sh
verifica "flock -s herdado, e o flock -s de outro" herdado_sem_ser_a_trava flock_partilhado \
    flock -s funcionario.dat
#   o que falha | como o strace o faz falhar
for linha in "/proc/locks|-P /proc/locks -e inject=openat:error=EACCES" \
    "/proc/self/fdinfo|-P /proc/self/fdinfo/9 -e inject=openat:error=EACCES" \
    "a lista dos descritores|-e inject=getdents64:error=EIO"; do
    IFS='|' read -r leitura injecao <<<"$linha"
    # shellcheck disable=SC2086 # as palavras da injeção vão separadas ao strace
    verifica "sob flock, sem ler $leitura" sob_flock_sem_ler $injecao
done
# O aviso sai uma vez só.
verifica "o nome trocado três vezes por arquivos travados" dono_que_solta_sozinho trocas
fim_do_caso
