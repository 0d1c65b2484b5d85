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

# O F_FULLFSYNC do macOS, no caminho posix-generico (ajudantes/fullfsync.cpp,
# que o responde com $1): feito, o fsync nem é chamado, e falhar não importa;
# interrompido, ele é feito de novo; num sistema de arquivos sem ele, fica o
# fsync, que falha com $2, se dado; um erro de E/S é falha. $3: completa ou
# a mensagem esperada.
fullfsync() {
    limpa
    roda "${sob_strace[@]}" -o /dev/null -e trace=fsync ${2:+-e inject="fsync:error=$2"} \
        -E LD_PRELOAD="$BIBLIOTECA_FULLFSYNC" -E FULLFSYNC_RESPONDE="$1"
    if [ "$3" = completa ]; then
        confere_completa
    else
        confere_falha "$3"
    fi
}
if [ -n "${BIBLIOTECA_FULLFSYNC:-}" ]; then
    verifica "F_FULLFSYNC feito, com o fsync que falharia" fullfsync feito EIO completa
    verifica "F_FULLFSYNC interrompido por um sinal, uma vez" fullfsync EINTR EIO completa
    for erro in ENOTSUP EINVAL ENOTTY; do
        verifica "F_FULLFSYNC com $erro: o fsync" fullfsync "$erro" "" completa
        verifica "F_FULLFSYNC com $erro: o fsync, que falha" fullfsync "$erro" EIO "Erro ao gravar arquivo"
    done
    verifica "F_FULLFSYNC com EIO" fullfsync EIO "" "Erro ao gravar arquivo"
else
    verifica "F_FULLFSYNC" pula "precisa da compilação posix-generico, a única daqui que chama F_FULLFSYNC"
fi
fim_do_caso
