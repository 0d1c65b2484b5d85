#!/usr/bin/env bash
# Um diretório em que o usuário não pode criar o arquivo.
#
# Uso: sem_permissao.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"

diretorio_so_de_leitura() {
    como_outro_usuario
    limpa
    chmod 555 "$execucao"
    roda "${usuario[@]}"
    chmod 755 "$execucao"
    confere_falha "Erro ao abrir arquivo"
    [ ! -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat foi criado"
}

verifica "diretório só de leitura" diretorio_so_de_leitura
fim_do_caso
