#!/usr/bin/env bash
# Execuções simultâneas no mesmo diretório (no Windows, sob o mesmo Wine):
# cada uma tem o arquivo só para si, e todas terminam como a execução normal
# (a que esperou diz que esperou).
#
# Uso: lado_a_lado.sh PROGRAMA DIRETORIO_ESPERADO
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_de_falha "$@"

execucoes=10
rodada() {
    local i esperaram=0
    limpa
    # Cada uma com o seu prazo e, sob o Wine, de novo, até cinco vezes, se
    # ele não a começou (lib/execucao.sh).
    for ((i = 1; i <= execucoes; i++)); do
        (
            saida=$trabalho/saida.$i erros=$trabalho/erros.$i
            de_novo_se_o_wine_falhou roda_uma_vez
            echo "$status" >"$trabalho/status.$i"
        ) &
    done
    wait
    for ((i = 1; i <= execucoes; i++)); do
        { read -r status <"$trabalho/status.$i"; } 2>/dev/null || reprova "execução $i: não terminou"
        sem_cr "$trabalho/saida.$i" "$trabalho/erros.$i"
        [ "$status" = 0 ] || reprova "execução $i: código de saída $status"
        tem_texto "$trabalho/saida.$i" "$texto_completo" || reprova "execução $i: a saída difere da execução normal"
        if tem_texto "$trabalho/erros.$i" "$esperando"; then
            esperaram=$((esperaram + 1))
        else
            tem_texto "$trabalho/erros.$i" "" || reprova "execução $i: erro padrão: $(cat "$trabalho/erros.$i")"
        fi
    done
    confere_dados_completos
    # A corrida só aconteceu se uma encontrou outra com o arquivo (o aviso
    # da espera): numa máquina ocupada demais, elas se sucedem sem se
    # sobrepor, e a rodada não diz nada.
    echo "$esperaram de $execucoes execuções encontraram outra com o arquivo"
    ((esperaram > 0)) || pula "a máquina ocupada demais: nenhuma das $execucoes execuções encontrou outra com o arquivo"
}

for r in 1 2 3 4 5; do
    verifica "rodada $r: $execucoes execuções ao mesmo tempo" rodada
done
fim_do_caso
