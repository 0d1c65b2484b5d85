#!/usr/bin/env bash
# Roda um programa do Windows sob o Wine, num prefixo do projeto (build/wine,
# ou o WINEPREFIX que já estiver no ambiente), criado na primeira vez. É o
# emulador das compilações para Windows (cmake/mingw.cmake), e serve do mesmo
# jeito à mão, num diretório de rascunho, onde o programa deixa o
# funcionario.dat:
#
#   (cd "$(mktemp -d)" && "$OLDPWD/scripts/wine.sh" "$OLDPWD/build/windows-64/funcionario.exe")
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$raiz/build/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# Sem Mono nem Gecko, que o programa não usa: o Wine não pergunta por eles.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"
# Um chamador de cada vez sobe o servidor, que fica 60 s depois do último
# programa em vez de subir e cair a cada um (os testes do Windows levariam
# quinze vezes mais). Com um servidor novo, wineboot cria o prefixo ou inicia
# os serviços do Wine aqui, longe da saída do programa: iniciados pelo
# programa, eles herdariam sua saída e a deixariam aberta. Nenhum deles herda
# a trava (9>&-), que guardariam enquanto vivem.
(
    flock 9
    if wineserver -p60 9>&-; then
        wineboot -i 9>&-
    fi
) 9>"$WINEPREFIX/.preparo" >/dev/null 2>&1
exec wine "$@"
