#!/usr/bin/env bash
# Cada fluxo padrão fechado, e os três: o arquivo nunca fica no número de um
# deles, e o texto que iria para um fluxo fechado se perde sem que nada mais
# mude. Sem a saída padrão, o código é 1 e só o erro padrão diz por quê, se o
# tem. No Windows, a execução começa sem ele pelo lançador (um manipulador
# nulo, como um programa sem console começa outro): fechados pelo shell do
# Linux não servem, pois o Wine dá esses números a descritores seus, e com os
# três fechados o texto da saída iria para um deles.
#
# Uso: descritor_fechado.sh PROGRAMA DIRETORIO_ESPERADO
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_de_falha "$@"

# $1: o que se fecha (entrada, erro, saida ou os_tres); $2: o erro padrão
# esperado, ou "completa".
declare -A fechados_pelo_shell=([entrada]="<&-" [erro]="2>&-" [saida]=">&-" [os_tres]="<&- >&- 2>&-")
fechado() {
    limpa
    if no_windows; then
        roda_pelo_lancador "sem_$1"
    else
        roda_com "${fechados_pelo_shell[$1]}"
    fi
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

# No Windows, os descritores $1 do runtime do C fechados (FECHADOS no
# programa de teste), que o _open do arquivo e as cópias dele reusariam: o
# arquivo passa a um número acima de 2, e o texto da saída não vai para ele.
# Se não há como tirá-lo de lá ($2, DuplicateHandle ou _open_osfhandle,
# falhando), a execução para, e o erro padrão diz por quê.
saida_do_c_fechada() {
    limpa
    poe_antigo
    roda env FECHADOS="$1" ${2:+FALHA_CHAMADA="$2"}
    confere_status 1
    [ ! -s "$saida" ] || reprova "saída padrão: $(cat "$saida")"
    if [ -z "$2" ]; then
        tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
        confere_dados_completos
    else
        tem_texto "$erros" $'Erro ao abrir arquivo\n' || reprova "erro padrão: $(cat "$erros")"
        confere_intocado "a abertura falhou"
    fi
}

e="Erro ao escrever na saída padrão"
verifica "entrada fechada" fechado entrada completa
verifica "erro padrão fechado" fechado erro completa
verifica "saída fechada" fechado saida "$e"
verifica "os três fechados" fechado os_tres ""
if no_windows; then
    verifica "o descritor 1 fechado no runtime do C" saida_do_c_fechada 1 ""
    verifica "os descritores 0 e 1 fechados no runtime do C" saida_do_c_fechada 01 ""
    verifica "o descritor 1 fechado, e DuplicateHandle falha" saida_do_c_fechada 1 DuplicateHandle
    verifica "o descritor 1 fechado, e _open_osfhandle falha" saida_do_c_fechada 1 _open_osfhandle
else
    verifica "saída fechada, sem como sair do descritor 1" sem_como_sair_do_1
fi
fim_do_caso
