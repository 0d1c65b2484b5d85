#!/usr/bin/env bash
# fsync falha, com qualquer erro: os dados podem não ter chegado ao disco.
# Interrompido por um sinal, é feito de novo.
#
# Uso: sincronizacao.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
precisa strace

fsync_falha() {
    limpa
    roda "${sob_strace[@]}" -o /dev/null -e trace=fsync -e inject="fsync:error=$1"
    confere_falha "Erro ao gravar arquivo"
    head -c -24 "$saida" | cmp -s - "$saida_completa" || reprova "a saída não é a completa mais a mensagem"
}

for erro in EIO EROFS EINVAL; do
    verifica "fsync com $erro" fsync_falha "$erro"
done

fsync_interrompido() {
    limpa
    roda "${sob_strace[@]}" -o /dev/null -e trace=fsync -e inject=fsync:error=EINTR:when=1
    confere_completa
}
verifica "fsync interrompido por um sinal, uma vez" fsync_interrompido
fim_do_caso
