#!/usr/bin/env bash
# Um fluxo do console é o próprio arquivo de dados, por vários caminhos: o
# programa não mexe no arquivo, não escreve nada nele e diz por quê no outro
# fluxo, se este não é também o arquivo. Com >, o shell já esvaziou o arquivo
# antes de o programa começar.
#
# Uso: console_no_arquivo.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"

s="A saída padrão é o próprio funcionario.dat"
e="O erro padrão é o próprio funcionario.dat"
a="Erro ao abrir arquivo"

# Uma linha com o texto $2, ou nada se $2 é vazio.
tem_linha() { tem_texto "$1" "${2:+$2$'\n'}"; }

# $1: os redirecionamentos (ou link_fisico, link_para_stdout); $2 e $3: a
# saída e o erro padrão esperados; $4: o arquivo depois (vazio, antigo, link).
no_arquivo() {
    limpa
    poe_antigo
    case $1 in
    link_fisico) ln "$execucao/funcionario.dat" "$execucao/saida.log" && roda_com '>>saida.log' ;;
    link_para_stdout)
        ln -sf /dev/stdout "$execucao/funcionario.dat" && roda_com '>>saida.log'
        [ ! -s "$execucao/saida.log" ] || reprova "o programa escreveu na saída"
        ;;
    *saida.log*) ln "$execucao/funcionario.dat" "$execucao/saida.log" && roda_com "$1" ;;
    *) roda_com "$1" ;;
    esac
    confere_status 1
    tem_linha "$saida" "$2" || reprova "saída padrão: $(cat "$saida")"
    tem_linha "$erros" "$3" || reprova "erro padrão: $(cat "$erros")"
    case $4 in
    vazio) [ ! -s "$execucao/funcionario.dat" ] || reprova "o programa escreveu no arquivo" ;;
    antigo) confere_intocado "o fluxo era o arquivo" ;;
    esac
}

# A abertura falha (um arquivo só de escrita, que o usuário não pode ler) e o
# fluxo é o arquivo: a mensagem só vai para onde não cai nele.
sem_leitura() {
    como_outro_usuario
    limpa
    poe_antigo
    chmod 200 "$execucao/funcionario.dat"
    [ ${#usuario[@]} -gt 0 ] && chown 65534:65534 "$execucao/funcionario.dat"
    roda_com "$1" "${usuario[@]}"
    chmod 600 "$execucao/funcionario.dat"
    confere_status 1
    tem_linha "$saida" "$2" || reprova "saída padrão: $(cat "$saida")"
    tem_linha "$erros" "$3" || reprova "erro padrão: $(cat "$erros")"
    confere_intocado "a abertura falhou"
}

# Sob strace e os redirecionamentos $1, a primeira chamada de $2 (uma lista
# de chamadas, as que faltam nesta arquitetura ignoradas) cuja linha no
# rastro tem o texto $3 falha com $4; com $5 = "+", também todas as da mesma
# chamada dali em diante. Onde ela cai vem de um rastro da mesma execução sem
# falha.
falha_em() {
    local redirecionamentos=$1 chamadas=$2 texto=$3 erro=$4 depois=${5:-} linha nome n
    precisa strace
    limpa
    poe_antigo
    roda_com "$redirecionamentos" "${sob_strace[@]}" -o "$trabalho/rastro" -e trace="$chamadas"
    linha=$(grep -m 1 -F -- "$texto" "$trabalho/rastro")
    nome=${linha%%(*}
    [ -n "$linha" ] || reprova "o rastro não mostra \"$texto\": $(cat "$trabalho/rastro")"
    n=$(grep -n -F -x -- "$linha" <(grep -E "^$nome\(" "$trabalho/rastro") | head -n 1 | cut -d: -f1)
    limpa
    poe_antigo
    roda_com "$redirecionamentos" "${sob_strace[@]}" -o "$trabalho/rastro" -e trace="$nome" \
        -e inject="$nome:error=$erro:when=$n$depois"
    grep -q -F -- "$texto" "$trabalho/rastro" && grep -q "$erro .*(INJECTED)" "$trabalho/rastro" ||
        reprova "a falha não caiu em \"$texto\": $(cat "$trabalho/rastro")"
}

# Um fluxo do console que não se pode identificar (fstat falha) conta como o
# arquivo: nada vai para ele, e o arquivo antigo fica como estava.
fluxo_sem_identidade() {
    falha_em "$1" "?fstat,?newfstatat,?statx,?fstat64,?fstatat64" "($2, \"\"" EIO
    confere_status 1
    tem_linha "$saida" "$3" || reprova "saída padrão: $(cat "$saida")"
    tem_linha "$erros" "$4" || reprova "erro padrão: $(cat "$erros")"
    confere_intocado "um fluxo do console não pôde ser identificado"
}

# A abertura do arquivo ocupada (EAGAIN, como um lease ou um sistema FUSE)
# com o erro padrão acrescentado ao arquivo: o aviso de espera não vai para
# ele, pois já se sabe, do olhar ao nome, que o erro padrão é o arquivo, e a
# execução diz isso em vez de tentar de novo. Todas as aberturas dali em
# diante falham: uma execução que recomeçasse terminaria com outra mensagem.
ocupado() {
    falha_em '2>>funcionario.dat' openat 'O_RDWR|O_NOCTTY' EAGAIN +
    [ "$(grep -c -F 'O_RDWR|O_NOCTTY' "$trabalho/rastro")" -eq 1 ] ||
        reprova "abriu mais de uma vez: $(cat "$trabalho/rastro")"
    confere_status 1
    tem_linha "$saida" "$e" || reprova "saída padrão: $(cat "$saida")"
    confere_intocado "o erro padrão era o arquivo"
}

#   redirecionamentos | saída padrão esperada | erro padrão esperado | arquivo
for linha in \
    ">funcionario.dat||$s|vazio" \
    ">>funcionario.dat||$s|antigo" \
    "1<>funcionario.dat||$s|antigo" \
    "2>funcionario.dat|$e||vazio" \
    "2>>funcionario.dat|$e||antigo" \
    "2<>funcionario.dat|$e||antigo" \
    "1<>funcionario.dat 2>&1|||antigo" \
    ">>funcionario.dat 2>&1|||antigo" \
    ">&- 2>>funcionario.dat|||antigo" \
    ">/dev/full 2<>funcionario.dat|||antigo" \
    ">>saida.log 2>>saida.log|||antigo" \
    "link_fisico||$s|antigo" \
    "link_para_stdout||$s|link"; do
    IFS='|' read -r redirecionamentos saida_esperada erro_esperado arquivo <<<"$linha"
    verifica "$redirecionamentos" no_arquivo "$redirecionamentos" "$saida_esperada" "$erro_esperado" "$arquivo"
done
verifica "2>>funcionario.dat, com a abertura ocupada" ocupado
#   redirecionamentos | o fluxo sem identidade | saída padrão | erro padrão
for linha in ">>funcionario.dat|1||$a" "2>>funcionario.dat|2|$a|"; do
    IFS='|' read -r redirecionamentos fluxo saida_esperada erro_esperado <<<"$linha"
    verifica "$redirecionamentos, sem identificar o descritor $fluxo" fluxo_sem_identidade \
        "$redirecionamentos" "$fluxo" "$saida_esperada" "$erro_esperado"
done
for linha in ">>funcionario.dat||$a" "2>>funcionario.dat|$a|" ">>funcionario.dat 2>&1||"; do
    IFS='|' read -r redirecionamentos saida_esperada erro_esperado <<<"$linha"
    verifica "sem leitura, $redirecionamentos" sem_leitura "$redirecionamentos" "$saida_esperada" "$erro_esperado"
done
fim_do_caso
