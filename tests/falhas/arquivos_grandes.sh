#!/usr/bin/env bash
# Arquivos de mais de 2 GiB (esparsos): um funcionario.dat antigo e o arquivo
# em que a saída padrão é acrescentada. Nas compilações de 32 bits, só com
# posições de 64 bits.
#
# Uso: arquivos_grandes.sh PROGRAMA DIRETORIO_ESPERADO
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_de_falha "$@"

dados_grandes() {
    limpa
    truncate -s 3G "$execucao/funcionario.dat" 2>/dev/null || pula "não se pode criar um arquivo esparso de 3 GiB"
    roda
    confere_completa
}

# O texto acrescentado (do Windows, com CR LF) depois dos 3 GiB.
saida_grande() {
    limpa
    local grande=$trabalho/grande.log acrescentado=$trabalho/acrescentado
    truncate -s 3G "$grande" 2>/dev/null || pula "não se pode criar um arquivo esparso de 3 GiB"
    roda_com ">>$(printf %q "$grande")"
    confere_status 0
    tail -c +$((3 * 1024 * 1024 * 1024 + 1)) "$grande" >"$acrescentado"
    sem_cr "$acrescentado"
    tem_texto "$acrescentado" "$texto_completo" || reprova "a saída acrescentada difere da execução normal"
    confere_dados_completos
    rm -f "$grande"
}

verifica "funcionario.dat antigo de 3 GiB" dados_grandes
verifica "saída acrescentada a um arquivo de 3 GiB" saida_grande
fim_do_caso
