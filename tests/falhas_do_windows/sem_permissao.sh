#!/usr/bin/env bash
# Um diretório em que o usuário não pode criar o arquivo, na execução do
# Windows. Como root, a execução roda como o usuário 65534, com um prefixo
# do Wine dele (o Wine não roda num prefixo de outro usuário).
#
# Uso: sem_permissao.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

diretorio_so_de_leitura() {
    como_outro_usuario
    local prefixo=()
    if [ ${#usuario[@]} -gt 0 ]; then
        mkdir "$trabalho/casa"
        chown 65534:65534 "$trabalho/casa"
        prefixo=(env HOME="$trabalho/casa" WINEPREFIX="$trabalho/casa/wine")
        # O emulador numa pasta que o usuário alcança, qualquer que seja a
        # do clone.
        cp "${emulador[0]}" "$trabalho/wine.sh"
        chmod 755 "$trabalho/wine.sh"
        emulador=("$trabalho/wine.sh")
    fi
    limpa
    chmod 555 "$execucao"
    roda "${usuario[@]}" "${prefixo[@]}"
    chmod 755 "$execucao"
    confere_falha "Erro ao abrir arquivo"
    [ ! -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat foi criado"
}

verifica "diretório só de leitura" diretorio_so_de_leitura
fim_do_caso
