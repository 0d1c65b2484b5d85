#!/usr/bin/env bash
# Cada fluxo padrão fechado, e os três: o arquivo nunca fica no número de um
# deles, e o texto que iria para um fluxo fechado se perde sem que nada mais
# mude. Sem a saída padrão, o código é 1 e só o erro padrão diz por quê, se o
# tem.
#
# Uso: descritor_fechado.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"

# $1: os redirecionamentos; $2: o erro padrão esperado, ou "completa".
fechado() {
    limpa
    roda_com "$1"
    if [ "$2" = completa ]; then
        confere_completa
        return
    fi
    confere_status 1
    [ ! -s "$saida" ] || reprova "saída padrão: $(cat "$saida")"
    tem_texto "$erros" "${2:+$2$'\n'}" || reprova "erro padrão: $(cat "$erros")"
    confere_dados_completos
}

# Com a saída padrão fechada, o arquivo não pode ficar no descritor 1; se não
# há como tirá-lo de lá, a execução para, e diz por quê.
sem_como_sair_do_1() {
    precisa strace
    limpa
    poe_antigo
    roda_sem_saida "${sob_strace[@]}" -o /dev/null -e trace=fcntl,fcntl64 \
        -e inject=fcntl,fcntl64:error=EMFILE:when=1
    confere_status 1
    tem_texto "$erros" $'Erro ao abrir arquivo\n' || reprova "erro padrão: $(cat "$erros")"
    confere_intocado "a abertura falhou"
}

e="Erro ao escrever na saída padrão"
verifica "entrada fechada" fechado "<&-" completa
verifica "erro padrão fechado" fechado "2>&-" completa
verifica "saída fechada" fechado ">&-" "$e"
verifica "os três fechados" fechado "<&- >&- 2>&-" ""
verifica "saída fechada, sem como sair do descritor 1" sem_como_sair_do_1
fim_do_caso
