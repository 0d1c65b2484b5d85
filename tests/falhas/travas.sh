#!/usr/bin/env bash
# Outro programa tem o arquivo, com uma trava de cada tipo ou um lease: a
# execução diz que espera, dorme enquanto isso (o processador fica livre) e
# não mexe em nada; depois vai até o fim. Também quando, enquanto ela espera,
# o arquivo é apagado ou outro é posto no lugar: o arquivo sob o nome é o
# desta execução.
#
# Uso: travas.sh PROGRAMA DIRETORIO_ESPERADO
# As linhas esperam, mais do que trabalham: em partes, lado a lado.
# partes: 4
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"

# A execução que espera dorme no núcleo, não pergunta sem parar.
confere_que_dormiu() {
    local pid
    pid=$(pid_do_programa)
    [ -n "$pid" ] || reprova "a execução não está rodando"
    confere_que_dorme "$pid"
}

# $1: o tipo de trava do dono; $2: o que acontece ao arquivo durante a espera.
travado() {
    limpa
    poe_antigo
    toma "$1"
    comeca_esperando
    case $2 in
    intacto) confere_que_dormiu ;;
    apagado) rm "$execucao/funcionario.dat" ;;
    trocado) printf 'outro\n' >"$trabalho/outro" && mv "$trabalho/outro" "$execucao/funcionario.dat" ;;
    esac
    solta
    termina_a_espera
}

# Dois donos, um depois do outro: o lockf de um e, enquanto a execução espera
# por ele, o flock de outro. Solto o primeiro, a execução toma as duas de
# novo: espera no núcleo pelo segundo sem ter mexido em nada.
dois_donos() {
    limpa
    poe_antigo
    toma lockf 1
    comeca_esperando
    toma flock 2
    solta 1
    espera_na_fila 2 || reprova "não esperou no núcleo pelo flock do segundo dono"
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
    roda
    solta
    confere_completa_depois_de_esperar
}

# Um lease de leitura, solto quando a execução já espera por ele há 1 s: a
# abertura espera no núcleo, dormindo.
lease() {
    limpa
    poe_antigo
    toma lease 1 fim
    comeca_esperando
    confere_que_dormiu
    solta
    termina_a_espera
}

# Um dono que solta o lease a cada pedido e o toma de novo logo em seguida:
# a execução entra no pedido em que espera no núcleo que ele o solte, não
# quando ele desiste, nem por sorte entre o soltar e o tomar de novo.
lease_de_novo() {
    limpa
    poe_antigo
    toma lease_de_novo
    roda
    solta
    case $(cat "$trabalho/pronto.1.fim" 2>/dev/null) in
    esperou) ;;
    desistiu) reprova "só entrou quando o dono desistiu do lease" ;;
    "entrou sem esperar") reprova "entrou entre o soltar e o tomar de novo, sem esperar no núcleo pelo lease" ;;
    *) reprova "o dono não disse como a execução entrou" ;;
    esac
    confere_completa_depois_de_esperar
}

# flock(1) com o próprio funcionario.dat passa ao comando o descritor que
# tem a trava, mas a trava é de quem chamou, não da execução: ela fecha a
# cópia herdada e espera por quem a chamou, que por sua vez espera por ela,
# sem mexer em nada até ser parada; também por um script no meio, com -s, e
# com -o, em que flock(1) fecha o descritor antes do comando. Com um arquivo
# de trava à parte, ela vai até o fim. $1: completa ou espera; o resto, o
# que vem antes do programa.
sob_flock() {
    precisa flock
    limpa
    poe_antigo
    local desfecho=$1
    shift
    roda "$@"
    if [ "$desfecho" = completa ]; then
        confere_completa
    else
        confere_que_esperou_ate_parar
    fi
}
confere_que_esperou_ate_parar() {
    [ "$status" -eq 124 ] || reprova "código de saída $status; devia esperar até ser parada"
    tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
    confere_intocado "esperava pela trava de quem a chamou"
}

# A partilhada de flock -s ao lado da partilhada de outro programa: a
# execução espera pelas duas e nada é gravado enquanto o outro tem a sua.
partilhada_ao_lado() {
    precisa flock
    limpa
    poe_antigo
    toma flock_partilhado
    roda flock -s funcionario.dat "$ajudantes/ate_esperar.sh" "$erros"
    confere_que_esperou_ate_parar
    solta
}

# Quem chama tem o arquivo travado e o passa a $2 execuções começadas de uma
# vez (ajudantes/chamador.py, da forma $1): cada uma diz que espera e não
# mexe em nada enquanto ele o tem; solto, vão até o fim, uma depois da
# outra. Com $3, sem as travas OFD (ajudantes/sem_ofd.cpp). Na forma solto,
# a trava fica só nas cópias herdadas, e elas a deixam ir: sem esperar por
# quem chamou, podem ainda esperar uma pela outra. Na forma lease, o lease
# fica só na cópia herdada: a execução a fecha e vai até o fim sem esperar.
sob_quem_chamou() {
    precisa python3
    local forma=$1 n=$2 i sem_ofd=()
    if [ -n "${3:-}" ]; then
        [ -n "${BIBLIOTECA_SEM_OFD:-}" ] || pula "sem a biblioteca que tira as travas OFD"
        sem_ofd=(env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_SEM_OFD")
    fi
    [ "$forma" != morto ] || precisa flock
    limpa
    poe_antigo
    rm -f "$trabalho/solta" "$trabalho/pronto" "$trabalho"/execucao.*
    mkfifo "$trabalho/solta"
    python3 "$ajudantes/chamador.py" "$forma" "$execucao/funcionario.dat" "$trabalho/pronto" \
        "$trabalho/execucao" "$n" "${sem_ofd[@]}" "$programa" <"$trabalho/solta" &
    local chamador=$!
    exec 13>"$trabalho/solta"
    if ! espera_texto "$trabalho/pronto" $'pronto\n' "$chamador"; then
        grep -q '^sem lease' "$trabalho/pronto" 2>/dev/null && pula "$(cat "$trabalho/pronto")"
        reprova "quem chama não começou as execuções"
    fi
    if [ "$forma" != solto ] && [ "$forma" != morto ] && [ "$forma" != lease ]; then
        for ((i = 1; i <= n; i++)); do
            espera_texto "$trabalho/execucao.$i.erros" "$esperando" "$chamador" ||
                reprova "a execução $i não disse que espera: $(cat "$trabalho/execucao.$i.erros")"
        done
        cmp -s "$execucao/funcionario.dat" "$trabalho/antigo" || reprova "mexeu no arquivo de quem chamou"
        for ((i = 1; i <= n; i++)); do
            [ ! -s "$trabalho/execucao.$i" ] || reprova "a execução $i escreveu enquanto esperava"
        done
    fi
    exec 13>&-
    wait "$chamador" || reprova "quem chama falhou"
    for ((i = 1; i <= n; i++)); do
        status=$(cat "$trabalho/execucao.$i.status")
        saida=$trabalho/execucao.$i erros=$trabalho/execucao.$i.erros
        if [ "$forma" = lease ]; then
            [ ! -s "$erros" ] || reprova "esperou pelo lease da sua própria cópia: $(cat "$erros")"
            confere_completa
        elif [ "$forma" = solto ] && [ ! -s "$erros" ]; then
            confere_completa
        else
            confere_completa_depois_de_esperar
        fi
    done
}

# Quem toma um lease de leitura e dá lugar à execução (exec,
# ajudantes/chamador.py lease_no_exec): o dono do lease passa a ser ela, e a
# sua própria abertura o quebra. O aviso do núcleo, no sinal $1 na ação
# padrão, não a mata: ela fecha a cópia herdada, que leva o lease, e vai até
# o fim sem esperar.
lease_de_quem_deu_lugar() {
    precisa python3
    limpa
    poe_antigo
    roda python3 "$ajudantes/chamador.py" lease_no_exec "$1"
    [ "$status" -ne 77 ] || ! grep -q '^sem lease' "$erros" || pula "$(cat "$erros")"
    confere_completa
}

# Outro programa cria funcionario.dat entre o olhar ao nome e a criação
# exclusiva (ajudantes/outro_cria.cpp): a execução olha de novo, abre o
# arquivo do outro e vai até o fim, sem esperar.
criado_por_outro() {
    [ -n "${BIBLIOTECA_OUTRO_CRIA:-}" ] || pula "sem a biblioteca que cria o arquivo antes"
    limpa
    roda env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_OUTRO_CRIA" \
        ${1:+OUTRO_CRIA_E_APAGA=1}
    confere_completa
}

for dono in flock lockf; do
    motivo=
    [ "$dono" = flock ] || motivo=$travas_do_linux
    for mudanca in intacto apagado trocado; do
        verifica "$dono, arquivo $mudanca durante a espera" fora_do_posix_generico "$motivo" travado "$dono" "$mudanca"
    done
done
verifica "lockf de um e, durante a espera, flock de outro" fora_do_posix_generico "$travas_do_linux" dois_donos
# Cada lado com uma trava esperando a outra seria um impasse.
verifica "quem toma as travas na ordem inversa" \
    fora_do_posix_generico "$travas_do_linux" dono_que_solta_sozinho ordem_inversa
verifica "um lease de leitura, solto 0,3 s depois de pedido" dono_que_solta_sozinho lease
verifica "um lease de leitura, solto depois de 1 s de espera" lease
verifica "um lease tomado de novo a cada pedido" fora_do_posix_generico \
    "sem O_PATH, a espera por um lease é com pausas, que um dono que o retoma a cada pedido vence" lease_de_novo
verifica "arquivo criado por outro entre o olhar e a criação" criado_por_outro
verifica "arquivo criado e apagado por outro entre o olhar e a criação" criado_por_outro e_apagado
verifica "sob flock funcionario.dat" sob_flock espera flock funcionario.dat "$ajudantes/ate_esperar.sh" "$erros"
verifica "sob flock -s funcionario.dat" sob_flock espera flock -s funcionario.dat "$ajudantes/ate_esperar.sh" "$erros"
verifica "sob flock funcionario.dat, por um script" sob_flock espera \
    flock funcionario.dat sh -c 'exec "$0" "$@"' "$ajudantes/ate_esperar.sh" "$erros"
verifica "sob flock -o funcionario.dat" sob_flock espera flock -o funcionario.dat "$ajudantes/ate_esperar.sh" "$erros"
verifica "sob flock funcionario.lock" sob_flock completa flock funcionario.lock
verifica "sob flock -s, com o flock -s de outro" partilhada_ao_lado
# Quem chama trava a entrada padrão e dá lugar à execução (exec): a cópia
# herdada é a única que tem a trava, e fechada, a trava vai com ela.
verifica "sob o flock da entrada padrão, de quem deu lugar à execução" sob_flock completa \
    sh -c 'exec 0<funcionario.dat && flock 0 && exec "$@"' sh
verifica "três execuções sob o flock e a OFD de quem chamou" sob_quem_chamou flock_e_ofd 3
verifica "três execuções sob o flock de quem chamou, sem OFD" sob_quem_chamou flock 3 sem_ofd
verifica "três execuções sob a trava de quem chamou e a soltou" sob_quem_chamou solto 3
verifica "sob o lockf de quem chamou" fora_do_posix_generico "$travas_do_linux" sob_quem_chamou lockf 1
verifica "sob flock funcionario.dat, com flock(1) morto" sob_quem_chamou morto 1
verifica "sob o lease de quem chamou e fechou o seu descritor" sob_quem_chamou lease 1
for sinal in SIGIO SIGUSR1 SIGRTMIN+1; do
    verifica "sob o lease de quem deu lugar à execução, com o aviso em $sinal" lease_de_quem_deu_lugar "$sinal"
done
# O aviso sai uma vez só.
verifica "o nome trocado três vezes por arquivos travados" \
    fora_do_posix_generico "$travas_do_linux" dono_que_solta_sozinho trocas
fim_do_caso
