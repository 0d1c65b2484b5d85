#!/usr/bin/env bash
# Um fluxo do console da execução do Windows é o próprio arquivo de dados,
# pelos caminhos que um programa do Windows dá (o lançador: os
# redirecionamentos que o shell do Linux faz o Wine não mostra ao programa
# como o Windows os mostraria): o programa não mexe no arquivo, não escreve
# nada nele e diz por quê no outro fluxo, se este não é também o arquivo.
# Esvaziado pelo lançador (como >), o arquivo fica vazio.
#
# Uso: console_no_arquivo.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

s="A saída padrão é o próprio funcionario.dat"
e="O erro padrão é o próprio funcionario.dat"

# Uma linha com o texto $2, ou nada se $2 é vazio.
tem_linha() { tem_texto "$1" "${2:+$2$'\n'}"; }

# $1: a saída e o erro do lançador (fluxos SAIDA ERRO), ou erro_aberto; $2
# e $3: a saída e o erro padrão esperados; $4: o arquivo depois (vazio,
# antigo); com $5 = link, saida.log é um link físico para o arquivo.
no_arquivo() {
    limpa
    poe_antigo
    [ "${5:-}" != link ] || ln "$execucao/funcionario.dat" "$execucao/saida.log"
    if [ "$1" = erro_aberto ]; then
        roda_pelo_lancador erro_aberto
    else
        # shellcheck disable=SC2086 # SAIDA e ERRO, em duas palavras
        roda_pelo_lancador fluxos $1
    fi
    confere_status 1
    tem_linha "$saida" "$2" || reprova "saída padrão: $(cat "$saida")"
    tem_linha "$erros" "$3" || reprova "erro padrão: $(cat "$erros")"
    case $4 in
    vazio) [ ! -s "$execucao/funcionario.dat" ] || reprova "o programa escreveu no arquivo" ;;
    antigo) confere_intocado "o fluxo era o arquivo" ;;
    esac
}

#   título | saída e erro do lançador | saída padrão | erro padrão | arquivo | link
for linha in \
    ">funcionario.dat|vazio herda||$s|vazio|" \
    ">>funcionario.dat|dados herda||$s|antigo|" \
    "2>funcionario.dat|herda vazio|$e||vazio|" \
    "2>>funcionario.dat|herda dados|$e||antigo|" \
    ">>funcionario.dat 2>&1|dados igual|||antigo|" \
    ">&- 2>>funcionario.dat|nulo dados|||antigo|" \
    ">>saida.log 2>>saida.log, um link físico|log igual|||antigo|link" \
    ">>saida.log, um link físico|log herda||$s|antigo|link" \
    "2>>funcionario.dat, com a abertura ocupada|erro_aberto|$e||antigo|"; do
    IFS='|' read -r titulo fluxos saida_esperada erro_esperado arquivo link <<<"$linha"
    verifica "$titulo" no_arquivo "$fluxos" "$saida_esperada" "$erro_esperado" "$arquivo" "$link"
done
# A abertura que falha com o fluxo no arquivo (no Linux, um arquivo só de
# escrita, que o usuário não pode ler) não se monta sob o Wine: ele não abre
# para escrever, nem para o lançador, um arquivo que o usuário não pode ler.
verifica "sem leitura, com um fluxo no arquivo" \
    pula "o Wine não abre para escrever um arquivo que o usuário não pode ler (ERROR_ACCESS_DENIED), e o fluxo não se monta"
fim_do_caso
