#!/usr/bin/env bash
# A saída vai, por um cano, para o fim do próprio arquivo: as listagens
# mostram só os registros que a execução gravou e terminam.
#
# Uso: tee_no_arquivo.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_SEM_BUFFER: a biblioteca que tira o buffer da saída.
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
[ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"

tee_a() {
    limpa
    (cd "$execucao" && timeout --foreground 20 env LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER" "$programa" 2>"$erros" |
        tee -a funcionario.dat >"$saida"
        exit "${PIPESTATUS[0]}")
    status=$?
    confere_status 0
    # Uma biblioteca que não pôde ser carregada só deixaria o aviso do ld.so.
    tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
    cmp -s "$saida" "$saida_completa" || reprova "a saída difere da execução normal"
    cmp -s -n "$tamanho_final" "$execucao/funcionario.dat" "$dados_finais" || reprova "os registros diferem dos esperados"
}

verifica "| tee -a funcionario.dat, sem buffer" tee_a
fim_do_caso
