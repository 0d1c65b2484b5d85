#!/usr/bin/env bash
# Faz falhar, sob `strace --inject`, cada chamada ao sistema que a execução
# faz: cada ocorrência sozinha (when=N) e todas dali em diante (when=N+), com
# cada erro da tabela, com a saída padrão com buffer e sem. Toda execução
# deve terminar com código 0 e tudo exato, ou com código 1, uma mensagem do
# programa e só registros corretos no arquivo, ou numa falha do carregador
# antes de o programa começar.
#
# Uso: chamadas.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_SEM_BUFFER: a biblioteca para LD_PRELOAD que tira o
# buffer da saída padrão.
set -u
source "$(dirname "$0")/comum.sh"

[ "$(uname -s)" = Linux ] || pula "a injeção de falhas só roda no Linux"
command -v strace >/dev/null || pula "não há strace"
strace -o /dev/null -e inject=write:error=EIO:when=1000 true 2>/dev/null || pula "este strace não injeta falhas"
[ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"
sem_buffer=(-E "LD_PRELOAD=$BIBLIOTECA_SEM_BUFFER")
prepara "$1" "$2"

# chamada: os erros com que ela falha. Os nomes de uma chamada variam com a
# máquina (lseek é _llseek e fcntl é fcntl64 em x86 de 32 bits, fstat pode ser
# newfstatat ou statx); a que a execução não faz é contada zero vezes.
erros_por_chamada=(
    "openat:EIO"
    "read:EIO EINTR"
    "write:EIO ENOSPC EINTR"
    "lseek:EIO"
    "_llseek:EIO"
    "close:EIO"
    "fstat:EIO"
    "newfstatat:EIO"
    "statx:EIO"
    "fcntl:EIO"
    "fcntl64:EIO"
    "flock:EIO"
    "ftruncate:EIO"
    "fsync:EIO ENOSPC"
)

execucoes=0
contagem=()
for buffer in com sem; do
    opcoes=()
    [ "$buffer" = sem ] && opcoes=("${sem_buffer[@]}")
    for linha in "${erros_por_chamada[@]}"; do
        chamada=${linha%%:*}
        # Quantas vezes a execução normal faz a chamada.
        limpa
        roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace="$chamada" "${opcoes[@]}"
        caso="$chamada, $buffer buffer, sem falha"
        confere_completa
        ocorrencias=$(grep -c "^$chamada(" "$trabalho/rastro")
        for erro in ${linha#*:}; do
            for ((n = 1; n <= ocorrencias; n++)); do
                for quando in "$n" "$n+"; do
                    limpa
                    roda "${sob_strace[@]}" -o /dev/null -e trace="$chamada" \
                        -e inject="$chamada:error=$erro:when=$quando" "${opcoes[@]}"
                    caso="$chamada falha com $erro em when=$quando, $buffer buffer"
                    # A biblioteca que o carregador não abriu: a execução segue com buffer.
                    sed -i "/^ERROR: ld.so: object '.*' from LD_PRELOAD cannot be preloaded/d" "$erros"
                    # Com todas as escritas falhando, nem a mensagem sai.
                    [ "$chamada" = write ] && [ "$quando" = "$n+" ] && faltar=sim || faltar=
                    confere_desfecho "$faltar"
                    contagem["$status"]=$((${contagem["$status"]:-0} + 1))
                    execucoes=$((execucoes + 1))
                done
            done
            echo "$chamada $erro, $buffer buffer: $ocorrencias ocorrências"
        done
    done
done
echo "ok: $execucoes execuções com uma falha provocada;" \
    "código 0: ${contagem[0]:-0}, código 1: ${contagem[1]:-0}, carregador: ${contagem[127]:-0}"
