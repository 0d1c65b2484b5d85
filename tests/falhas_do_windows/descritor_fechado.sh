#!/usr/bin/env bash
# Cada fluxo padrão da execução do Windows fechado, e os três: a execução
# começada sem ele pelo lançador do Windows (um manipulador nulo, como um
# programa sem console começa outro). O arquivo nunca fica no número de um
# deles, e o texto que iria para um fluxo fechado se perde sem que nada mais
# mude. Sem a saída padrão, o código é 1 e só o erro padrão diz por quê, se
# o tem. Fechados pelo shell do Linux não servem: o Wine dá esses números a
# descritores seus, e com os três fechados o texto da saída vai para um
# deles.
#
# Uso: descritor_fechado.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

# $1: o modo do lançador; $2: o erro padrão esperado, ou "completa".
fechado() {
    limpa
    roda_pelo_lancador "$1"
    if [ "$2" = completa ]; then
        confere_completa
        return
    fi
    confere_status 1
    [ ! -s "$saida" ] || reprova "saída padrão: $(cat "$saida")"
    tem_texto "$erros" "${2:+$2$'\n'}" || reprova "erro padrão: $(cat "$erros")"
    confere_dados_completos
}

# Os descritores $1 do runtime do C fechados (FECHADOS no programa de
# teste), que o _open do arquivo e as cópias dele reusariam: o arquivo passa
# a um número acima de 2, e o texto da saída não vai para ele. Se não há
# como tirá-lo de lá ($2, DuplicateHandle ou _open_osfhandle, falhando), a
# execução para, e o erro padrão diz por quê.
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
verifica "entrada fechada" fechado sem_entrada completa
verifica "erro padrão fechado" fechado sem_erro completa
verifica "saída fechada" fechado sem_saida "$e"
verifica "os três fechados" fechado sem_os_tres ""
verifica "o descritor 1 fechado no runtime do C" saida_do_c_fechada 1 ""
verifica "os descritores 0 e 1 fechados no runtime do C" saida_do_c_fechada 01 ""
verifica "o descritor 1 fechado, e DuplicateHandle falha" saida_do_c_fechada 1 DuplicateHandle
verifica "o descritor 1 fechado, e _open_osfhandle falha" saida_do_c_fechada 1 _open_osfhandle
fim_do_caso
