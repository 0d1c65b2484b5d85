#!/usr/bin/env bash
# A trava do Windows (LockFileEx) falha em cada vez que a execução a pede:
# ocupada (ERROR_LOCK_VIOLATION, ERROR_IO_PENDING), o aviso de espera e
# depois tudo exato; sem travas no sistema de arquivos (ERROR_NOT_SUPPORTED,
# ERROR_INVALID_FUNCTION), exata, sem aviso; ocupada e a espera recusada, ou
# uma falha qualquer, "Erro ao abrir arquivo" com o arquivo antigo intacto.
#
# Uso: sem_travas.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"
tabela=()
for antes in novo antigo; do
    tabela+=("$antes LockFileEx ERROR_LOCK_VIOLATION: espera" "$antes LockFileEx ERROR_IO_PENDING: espera"
        "$antes LockFileEx ERROR_NOT_SUPPORTED: exata" "$antes LockFileEx ERROR_INVALID_FUNCTION: exata"
        "$antes LockFileEx ERROR_LOCK_VIOLATION+ERROR_GEN_FAILURE: espera+abrir"
        "$antes LockFileEx ERROR_GEN_FAILURE: abrir")
done
confere_a_tabela "${tabela[@]}"
fim_do_caso
