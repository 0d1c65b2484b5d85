#!/usr/bin/env bash
# Um sistema de arquivos sem travas, de um tipo ou do outro, não impede a
# execução; qualquer outro erro de uma trava a impede, na abertura. A
# primeira chamada fcntl da execução é a trava de registro. Uma trava
# recusada sempre (o SELinux ou o AppArmor negando travas) termina logo, em
# vez de esperar para sempre: só a tentativa sem esperar pode dizer
# "ocupado", e a que espera não aceita erro algum.
#
# Uso: sem_travas.sh PROGRAMA DIRETORIO_ESPERADO
set -u
source "$(dirname "$0")/../comum.sh"
caso_de_falha "$@"
precisa strace

# $1: a chamada (fcntl64 em x86 de 32 bits); $2: o erro; $3: o desfecho.
trava_falha() {
    limpa
    poe_antigo
    roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=flock,fcntl,fcntl64 \
        -e inject="$1:error=$2:when=1"
    local primeira
    primeira=$(grep -m 1 -E "^(${1/,/|})\(" "$trabalho/rastro")
    [[ $primeira == *LOCK_EX*$2* || $primeira == *F_OFD_SETLK*$2* ]] ||
        reprova "a falha não caiu na trava: $primeira"
    case $3 in
    completa) confere_completa ;;
    abertura) confere_falha "Erro ao abrir arquivo" ;;
    esac
}

# $1: a chamada; $2: o erro que ela dá sempre. A execução pode ter dito que
# espera (a resposta de "ocupado" da tentativa sem esperar), mas termina em
# poucos segundos com a mensagem da abertura e o arquivo antigo intacto.
trava_recusada() {
    limpa
    poe_antigo
    roda timeout 5 "${sob_strace[@]}" -o /dev/null -e trace=flock,fcntl,fcntl64 \
        -e inject="$1:error=$2"
    [ "$status" -ne 124 ] || reprova "não terminou em 5 s"
    confere_status 1
    tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
    [ ! -s "$erros" ] || tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    confere_intocado "a trava foi recusada"
}

#   chamada | erro | desfecho
for linha in \
    "flock|ENOLCK|completa" "flock|EOPNOTSUPP|completa" "flock|EIO|abertura" "flock|EINVAL|abertura" \
    "fcntl,fcntl64|ENOLCK|completa" "fcntl,fcntl64|EOPNOTSUPP|completa" \
    "fcntl,fcntl64|EIO|abertura" "fcntl,fcntl64|EINVAL|abertura"; do
    IFS='|' read -r chamada erro desfecho <<<"$linha"
    verifica "${chamada%%,*} com $erro" trava_falha "$chamada" "$erro" "$desfecho"
done
for chamada in flock fcntl,fcntl64; do
    for erro in EACCES EAGAIN; do
        verifica "${chamada%%,*} recusada com $erro em toda chamada" trava_recusada "$chamada" "$erro"
    done
done
fim_do_caso
