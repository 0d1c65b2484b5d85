#!/usr/bin/env bash
# Um limite de tamanho de arquivo (prlimit --fsize), com SIGXFSZ na ação
# padrão, que para a escrita no primeiro registro, no meio dos cinco
# primeiros, logo depois deles e no meio do sexto. Uma escrita cortada no
# meio de um registro (a do sexto volta 60 com o limite de 500) não deixa o
# pedaço no arquivo: ele volta ao último registro inteiro.
#
# Uso: limite_de_tamanho.sh PROGRAMA DIRETORIO_ESPERADO
set -u
source "$(dirname "$0")/../lib/casos.sh"
caso_de_falha "$@"
precisa prlimit

limitado() {
    limpa
    roda "${padrao[@]}" prlimit --fsize="$1"
    confere_falha "Erro ao gravar arquivo"
    [ "$(tamanho "$execucao/funcionario.dat")" -le "$1" ] || reprova "arquivo além do limite $1"
}

for limite in 0 60 89 100 300 440 441 470 500 527; do
    verifica "limite de $limite bytes" limitado "$limite"
done
fim_do_caso
