#!/usr/bin/env bash
# Um limite de tamanho de arquivo (prlimit --fsize), com SIGXFSZ na ação
# padrão, que para a escrita no primeiro registro, no meio dos cinco
# primeiros, logo depois deles, no meio do sexto e um byte antes do fim.
# Uma escrita cortada no meio de um registro (a do sexto, com o limite a
# dois terços dele) não deixa o pedaço no arquivo: ele volta ao último
# registro inteiro.
#
# Uso: limite_de_tamanho.sh PROGRAMA DIRETORIO_ESPERADO
# no Windows: o Windows não tem um limite de tamanho de arquivo por processo, como o prlimit --fsize do POSIX
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
precisa prlimit

limitado() {
    limpa
    roda_por_cano prlimit --fsize="$1"
    confere_falha "Erro ao gravar arquivo"
    [ "$(tamanho "$execucao/funcionario.dat")" -le "$1" ] || reprova "arquivo além do limite $1"
}

# Os limites, do tamanho de um registro (r), do arquivo depois dos cinco
# primeiros (c) e do final (f).
r=$tamanho_do_registro c=$tamanho_dos_cinco f=$tamanho_final
for limite in 0 $((r * 2 / 3)) $((r + 1)) $((r + 12)) $((3 * r + 36)) "$c" $((c + 1)) $((c + r / 3)) \
    $((c + r * 2 / 3)) $((f - 1)); do
    verifica "limite de $limite bytes" limitado "$limite"
done
fim_do_caso
