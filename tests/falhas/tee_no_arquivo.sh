#!/usr/bin/env bash
# A saída vai, por um cano, para o fim do próprio arquivo: as listagens
# mostram só os registros que a execução gravou e terminam.
#
# Uso: tee_no_arquivo.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_SEM_BUFFER: a biblioteca que tira o buffer da saída.
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_de_falha "$@"
# Sem o buffer da saída: no Windows, pelo programa de teste; no Linux, pela
# biblioteca.
if no_windows; then
    sem_buffer=(env SEM_BUFFER=1)
else
    [ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"
    sem_buffer=(env LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER")
fi

tee_a() {
    limpa
    leitor_do_cano=(tee -a funcionario.dat)
    roda_por_cano "${sem_buffer[@]}"
    confere_status 0
    # Uma biblioteca que não pôde ser carregada só deixaria o aviso do ld.so.
    tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
    tem_texto "$saida" "$texto_completo" || reprova "a saída difere da execução normal"
    cmp -s -n "$tamanho_final" "$execucao/funcionario.dat" "$dados_finais" || reprova "os registros diferem dos esperados"
}

verifica "| tee -a funcionario.dat, sem buffer" tee_a
fim_do_caso
