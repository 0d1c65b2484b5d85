#!/usr/bin/env bash
# Um fluxo do console é o próprio arquivo de dados, por vários caminhos: o
# programa não mexe no arquivo, não escreve nada nele e diz por quê no outro
# fluxo, se este não é também o arquivo. Com >, o shell já esvaziou o arquivo
# antes de o programa começar.
#
# Uso: console_no_arquivo.sh PROGRAMA DIRETORIO_ESPERADO
set -u
source "$(dirname "$0")/../comum.sh"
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

# A abertura do arquivo ocupada uma vez (EAGAIN, como um lease ou um sistema
# FUSE) com o erro padrão acrescentado ao arquivo: o aviso de espera não vai
# para ele, pois já se sabe, do olhar ao nome, que o erro padrão é o arquivo.
ocupado_uma_vez() {
    precisa strace
    # O strace escreve só no seu rastro; o redirecionamento vale para ele e
    # para o programa que ele roda.
    sob_strace_com_erro_no_arquivo() {
        (cd "$execucao" && exec timeout 20 "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=openat \
            "$@" "$programa" 2>>funcionario.dat) >"$saida"
        status=$?
    }
    # Qual chamada openat, contada desde o carregador, abre o arquivo para
    # ler e gravar.
    limpa
    poe_antigo
    sob_strace_com_erro_no_arquivo
    local n
    n=$(grep -n -m 1 -F 'O_RDWR|O_NOCTTY' "$trabalho/rastro" | cut -d: -f1)
    [ -n "$n" ] || reprova "o rastro não mostra a abertura: $(cat "$trabalho/rastro")"
    limpa
    poe_antigo
    sob_strace_com_erro_no_arquivo -e inject=openat:error=EAGAIN:when="$n"
    grep -q -F 'O_RDWR|O_NOCTTY' "$trabalho/rastro" && grep -q 'EAGAIN.*(INJECTED)' "$trabalho/rastro" ||
        reprova "a falha não caiu na abertura: $(cat "$trabalho/rastro")"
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
verifica "2>>funcionario.dat, com a abertura ocupada uma vez" ocupado_uma_vez
for linha in ">>funcionario.dat||$a" "2>>funcionario.dat|$a|" ">>funcionario.dat 2>&1||"; do
    IFS='|' read -r redirecionamentos saida_esperada erro_esperado <<<"$linha"
    verifica "sem leitura, $redirecionamentos" sem_leitura "$redirecionamentos" "$saida_esperada" "$erro_esperado"
done
fim_do_caso
