#!/usr/bin/env bash
# Um fluxo do console é o próprio arquivo de dados, por vários caminhos: o
# programa não mexe no arquivo, não escreve nada nele e diz por quê no outro
# fluxo, se este não é também o arquivo. Com >, o shell já esvaziou o arquivo
# antes de o programa começar. No Windows, pelos caminhos que um programa do
# Windows dá (o lançador: os redirecionamentos que o shell do Linux faz o
# Wine não mostra ao programa como o Windows os mostraria); esvaziado pelo
# lançador (como >), o arquivo fica vazio.
#
# Uso: console_no_arquivo.sh PROGRAMA DIRETORIO_ESPERADO
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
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
    confere_no_arquivo "$2" "$3" "$4"
}

# No Windows, $1: a saída e o erro do lançador (fluxos SAIDA ERRO), ou
# erro_aberto; $2 a $4 como em no_arquivo; com $5 = link, saida.log é um
# link físico para o arquivo.
no_arquivo_do_windows() {
    limpa
    poe_antigo
    [ "${5:-}" != link ] || ln "$execucao/funcionario.dat" "$execucao/saida.log"
    if [ "$1" = erro_aberto ]; then
        roda_pelo_lancador erro_aberto
    else
        # shellcheck disable=SC2086 # SAIDA e ERRO, em duas palavras
        roda_pelo_lancador fluxos $1
    fi
    confere_no_arquivo "$2" "$3" "$4"
}

confere_no_arquivo() {
    confere_status 1
    tem_linha "$saida" "$1" || reprova "saída padrão: $(cat "$saida")"
    tem_linha "$erros" "$2" || reprova "erro padrão: $(cat "$erros")"
    case $3 in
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

if no_windows; then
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
        verifica "$titulo" no_arquivo_do_windows "$fluxos" "$saida_esperada" "$erro_esperado" "$arquivo" "$link"
    done
    # A abertura que falha com o fluxo no arquivo (no Linux, um arquivo só de
    # escrita, que o usuário não pode ler) não se monta sob o Wine: ele não
    # abre para escrever, nem para o lançador, um arquivo que o usuário não
    # pode ler.
    verifica "sem leitura, com um fluxo no arquivo" \
        pula "o Wine não abre para escrever um arquivo que o usuário não pode ler (ERROR_ACCESS_DENIED), e o fluxo não se monta"
    fim_do_caso
fi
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
