#!/usr/bin/env bash
# Cada chamada da camada do Windows (src/sistema_windows.cpp) ao Windows e
# ao runtime do C falha, uma vez em cada vez que a execução a faz, com cada
# erro que a camada distingue e com uma falha qualquer (ERROR_GEN_FAILURE),
# e a execução termina como a classe que a camada dá a esse erro: a tabela
# diz, para cada vez, qual. As travas (LockFileEx) ficam em falha.sem_travas,
# e levar ao disco (_commit), em falha.sincronizacao. GetConsoleMode fica de
# fora: a falha dela quer dizer "não é um console", e o texto vai como a um
# arquivo. Num console, o que chega a WriteConsoleW é o texto com CR LF.
#
# Uso: chamadas.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

# Com a saída e o erro padrão em arquivos, um fluxo que não se identifica
# (GetStdHandle, GetFileType ou GetFileInformationByHandle dele falhando) é
# um que não leva ao arquivo: exata. O arquivo que não se identifica, ou que
# não parece um arquivo em disco, é "Erro ao abrir arquivo". O nome que não
# se olha depois da trava é olhado de novo: exata.
confere_a_tabela \
    "novo _get_osfhandle ERROR_GEN_FAILURE: abrir abrir" \
    "novo GetFileInformationByHandle ERROR_GEN_FAILURE: abrir exata exata exata" \
    "novo GetFileType ERROR_GEN_FAILURE: abrir abrir exata exata exata" \
    "novo GetStdHandle ERROR_GEN_FAILURE: exata exata exata exata" \
    "novo _open ERROR_SHARING_VIOLATION: espera" \
    "novo _open ERROR_LOCK_VIOLATION: espera" \
    "novo _open ERROR_SHARING_VIOLATION+ERROR_GEN_FAILURE: espera+abrir" \
    "novo _open ERROR_FILE_EXISTS: exata" \
    "novo _open ERROR_FILE_NOT_FOUND: abrir" \
    "novo _open ERROR_PATH_NOT_FOUND: abrir" \
    "novo _open ERROR_GEN_FAILURE: abrir" \
    "novo CreateFileA ERROR_FILE_NOT_FOUND: exata exata" \
    "novo CreateFileA ERROR_PATH_NOT_FOUND: exata exata" \
    "novo CreateFileA ERROR_GEN_FAILURE: abrir exata" \
    "novo CloseHandle ERROR_GEN_FAILURE: exata" \
    "novo _fdopen ERROR_GEN_FAILURE: abrir" \
    "novo _chsize_s ERROR_GEN_FAILURE: abrir" \
    "antigo _get_osfhandle ERROR_GEN_FAILURE: abrir abrir" \
    "antigo GetFileInformationByHandle ERROR_GEN_FAILURE: abrir exata exata abrir exata exata exata" \
    "antigo GetFileType ERROR_GEN_FAILURE: abrir exata exata exata abrir exata exata exata" \
    "antigo GetStdHandle ERROR_GEN_FAILURE: exata exata exata exata exata exata" \
    "antigo _open ERROR_SHARING_VIOLATION: espera" \
    "antigo _open ERROR_LOCK_VIOLATION: espera" \
    "antigo _open ERROR_LOCK_VIOLATION+ERROR_GEN_FAILURE: espera+abrir" \
    "antigo _open ERROR_FILE_EXISTS: abrir" \
    "antigo _open ERROR_FILE_NOT_FOUND: exata" \
    "antigo _open ERROR_PATH_NOT_FOUND: exata" \
    "antigo _open ERROR_GEN_FAILURE: abrir" \
    "antigo CreateFileA ERROR_FILE_NOT_FOUND: exata exata" \
    "antigo CreateFileA ERROR_PATH_NOT_FOUND: exata exata" \
    "antigo CreateFileA ERROR_GEN_FAILURE: abrir exata" \
    "antigo CloseHandle ERROR_GEN_FAILURE: exata exata" \
    "antigo _fdopen ERROR_GEN_FAILURE: abrir" \
    "antigo _chsize_s ERROR_GEN_FAILURE: abrir"
# Num console, uma escrita que falha não para a execução: o arquivo vai até
# o fim, e a falha é dita no fim, como a de uma saída padrão cheia.
confere_as_escritas_no_console
fim_do_caso
