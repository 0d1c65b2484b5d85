#!/usr/bin/env bash
# Um sistema de arquivos sem travas, de um tipo ou do outro, ou um núcleo
# sem travas OFD não impede a execução; qualquer outro erro de uma trava a
# impede, na abertura. A primeira chamada fcntl da execução é a trava de
# registro. Uma trava recusada sempre (o SELinux ou o AppArmor negando
# travas) termina logo, em vez de esperar para sempre, e sem dizer que
# espera: só a tentativa sem esperar pode dizer "ocupado", e a que espera
# não aceita erro algum.
#
# Uso: sem_travas.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"
precisa strace

# Roda sob strace, com as chamadas de trava em $trabalho/rastro, injetando
# a falha $1 (CHAMADA:error=ERRO[:when=N]).
com_a_trava_falhando() {
    limpa
    poe_antigo
    roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=flock,fcntl,fcntl64 -e inject="$1"
}

# $1: a chamada (fcntl64 em x86 de 32 bits); $2: o erro; $3: o desfecho.
trava_falha() {
    com_a_trava_falhando "$1:error=$2:when=1"
    local primeira
    primeira=$(grep -m 1 -E "^(${1/,/|})\(" "$trabalho/rastro")
    [[ $primeira == *LOCK_EX*$2* || $primeira == *F_OFD_SETLK*$2* ]] ||
        reprova "a falha não caiu na trava: $primeira"
    case $3 in
    completa) confere_completa ;;
    abertura) confere_falha "Erro ao abrir arquivo" ;;
    esac
}

# $1: a chamada; $2: o erro que ela dá sempre; $3: se a execução pode dizer
# que espera (sim só para o EWOULDBLOCK de flock, a resposta de quem tem a
# trava; um EACCES ou EAGAIN da trava de registro que F_OFD_GETLK não
# confirma é uma recusa). Termina, depois de poucos pedidos (não tenta de
# novo sem fim), com a mensagem da abertura e o arquivo antigo intacto.
trava_recusada() {
    com_a_trava_falhando "$1:error=$2"
    local pedidos
    # Os pedidos da trava, não os fcntl que leem os descritores.
    pedidos=$(grep -c -E '^(flock\(.*LOCK_EX|fcntl(64)?\(.*F_WRLCK)' "$trabalho/rastro")
    ((pedidos <= 20)) || reprova "$pedidos pedidos de trava, todos recusados"
    confere_status 1
    tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
    if [ "$3" = sim ]; then
        [ ! -s "$erros" ] || tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    else
        [ ! -s "$erros" ] || reprova "disse que espera, sem ninguém com o arquivo: $(cat "$erros")"
    fi
    confere_intocado "a trava foi recusada"
}

# Um núcleo sem travas OFD (ajudantes/sem_ofd.cpp): a execução vai até o fim
# só com a de flock, e ainda espera pela de flock de outro programa.
sem_ofd() {
    [ -n "${BIBLIOTECA_SEM_OFD:-}" ] || pula "sem a biblioteca que tira as travas OFD"
    limpa
    poe_antigo
    local sem=(env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_SEM_OFD")
    if [ "$1" = sozinho ]; then
        roda "${sem[@]}"
        confere_completa
        return
    fi
    toma flock
    antes_do_programa+=("${sem[@]}")
    comeca_esperando
    solta
    termina_a_espera
}

# No caminho posix-generico, só a trava de flock: as linhas de fcntl ficam
# puladas.
sem_registro() {
    [ "$1" = flock ] || echo "não há trava de registro, e as chamadas fcntl são outras"
}

#   chamada | erro | desfecho, com a chamada falhando só na primeira vez
for linha in \
    "flock|ENOLCK|completa" "flock|EOPNOTSUPP|completa" "flock|EIO|abertura" "flock|EINVAL|abertura" \
    "fcntl,fcntl64|ENOLCK|completa" "fcntl,fcntl64|EOPNOTSUPP|completa" "fcntl,fcntl64|EINVAL|completa" \
    "fcntl,fcntl64|EAGAIN|completa" "fcntl,fcntl64|EACCES|completa" "fcntl,fcntl64|EIO|abertura"; do
    IFS='|' read -r chamada erro desfecho <<<"$linha"
    verifica "${chamada%%,*} com $erro" fora_do_posix_generico "$(sem_registro "$chamada")" \
        trava_falha "$chamada" "$erro" "$desfecho"
done
#   chamada | erro em toda chamada | pode dizer que espera
for linha in "flock|EACCES|não" "flock|EAGAIN|sim" "fcntl,fcntl64|EACCES|não" "fcntl,fcntl64|EAGAIN|não"; do
    IFS='|' read -r chamada erro aviso <<<"$linha"
    verifica "${chamada%%,*} recusada com $erro em toda chamada" fora_do_posix_generico "$(sem_registro "$chamada")" \
        trava_recusada "$chamada" "$erro" "$aviso"
done
verifica "sem travas OFD" sem_ofd sozinho
verifica "sem travas OFD, com o flock de outro programa" sem_ofd flock
fim_do_caso
