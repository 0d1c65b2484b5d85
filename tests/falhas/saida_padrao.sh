#!/usr/bin/env bash
# A saída padrão cheia, fechada ou um cano sem leitor, com buffer e sem: sem
# buffer, cada pedaço de texto falha na hora, não só na descarga final.
# SIGPIPE na ação padrão. E uma escrita da saída que falhou uma vez, antes
# de uma falha do arquivo: a mensagem desta vai uma vez só, para a saída,
# que a aceita.
#
# Uso: saida_padrao.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_SEM_BUFFER: a biblioteca que tira o buffer da saída.
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
[ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"

# $1: cheia, fechada ou cano_sem_leitor; $2: com ou sem buffer.
saida_que_falha() {
    limpa
    local antes=()
    [ "$2" = sem ] && antes=(env LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER")
    case $1 in
    cheia)
        [ -e /dev/full ] || pula "não há /dev/full"
        roda_com '>/dev/full' env "${antes[@]}"
        ;;
    fechada) roda_sem_saida "${antes[@]}" ;;
    cano_sem_leitor) roda_num_cano_sem_leitor "${antes[@]}" ;;
    esac
    confere_status 1
    confere_dados_completos
    tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
}

# A primeira escrita da saída, sem buffer, falha com EIO (strace); depois a
# primeira gravação no arquivo para no limite de tamanho.
erro_antigo_na_saida() {
    precisa strace
    precisa prlimit
    limpa
    # O strace fora do limite, que cortaria também o rastro dele.
    roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=write -e inject=write:error=EIO:when=1 \
        prlimit --fsize=100 env LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER"
    grep -q '^write(1, .*EIO.*INJECTED' "$trabalho/rastro" || reprova "a falha não caiu na saída: $(head -n 1 "$trabalho/rastro")"
    confere_status 1
    tem_texto "$saida" $'\nErro ao gravar arquivo\n' || reprova "saída: $(cat "$saida")"
    tem_texto "$erros" "" || reprova "a mensagem foi também para o erro padrão: $(cat "$erros")"
    confere_dados_parciais
}

verifica "um erro antigo da saída, e a gravação que falha" erro_antigo_na_saida
for destino in cheia fechada cano_sem_leitor; do
    for buffer in com sem; do
        verifica "saída ${destino//_/ }, $buffer buffer" saida_que_falha "$destino" "$buffer"
    done
done
fim_do_caso
