#!/usr/bin/env bash
# Um sistema de arquivos sem travas, de um tipo ou do outro, não impede a
# execução; qualquer outro erro de uma trava a impede, na abertura. A
# primeira chamada fcntl da execução é a trava de registro.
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

#   chamada | erro | desfecho
for linha in \
    "flock|ENOLCK|completa" "flock|EOPNOTSUPP|completa" "flock|EIO|abertura" "flock|EINVAL|abertura" \
    "fcntl,fcntl64|ENOLCK|completa" "fcntl,fcntl64|EOPNOTSUPP|completa" \
    "fcntl,fcntl64|EIO|abertura" "fcntl,fcntl64|EINVAL|abertura"; do
    IFS='|' read -r chamada erro desfecho <<<"$linha"
    verifica "${chamada%%,*} com $erro" trava_falha "$chamada" "$erro" "$desfecho"
done
fim_do_caso
