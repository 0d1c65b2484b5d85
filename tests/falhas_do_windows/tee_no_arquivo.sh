#!/usr/bin/env bash
# A saída da execução do Windows vai, por um cano, para o fim do próprio
# arquivo: as listagens mostram só os registros que a execução gravou e
# terminam.
#
# Uso: tee_no_arquivo.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

tee_uma_vez() {
    limpa
    (cd "$execucao" && timeout --foreground 60 env SEM_BUFFER=1 "${emulador[@]}" "$programa" 2>"$erros" |
        tee -a funcionario.dat >"$saida"
        exit "${PIPESTATUS[0]}")
    status=$?
}

tee_a() {
    de_novo_se_o_wine_falhou tee_uma_vez
    sem_cr
    confere_status 0
    tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
    tem_texto "$saida" "$texto_completo" || reprova "a saída difere da execução normal"
    cmp -s -n "$tamanho_final" "$execucao/funcionario.dat" "$dados_finais" || reprova "os registros diferem dos esperados"
}

verifica "| tee -a funcionario.dat, sem buffer" tee_a
fim_do_caso
