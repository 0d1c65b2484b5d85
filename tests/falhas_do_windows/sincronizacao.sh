#!/usr/bin/env bash
# Levar o arquivo ao disco (_commit, o FlushFileBuffers do runtime do C)
# falha no fim da execução do Windows: "Erro ao gravar arquivo", com só
# registros inteiros no arquivo.
#
# Uso: sincronizacao.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"
confere_a_tabela "novo _commit ERROR_GEN_FAILURE: gravar" "antigo _commit ERROR_GEN_FAILURE: gravar"
fim_do_caso
