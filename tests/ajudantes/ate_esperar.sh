#!/usr/bin/env bash
# Roda COMANDO até ele dizer, no arquivo ERROS (o seu erro padrão), que
# espera outro programa; então o para, como timeout(1) o pararia, e sai com 124. Um
# comando que termina antes sai com o código dele; um que não diz nada em
# 60 s é parado e sai com 125. Sem prazo curto: numa máquina ocupada uma
# execução pode levar segundos para chegar à espera.
#
# Uso: ate_esperar.sh ERROS COMANDO... 2>ERROS
erros=$1
shift
"$@" &
comando=$!
for ((i = 0; i < 3000; i++)); do
    if grep -q -F 'Esperando outro programa liberar' "$erros"; then
        kill "$comando"
        wait "$comando"
        exit 124
    fi
    kill -0 "$comando" 2>/dev/null || { wait "$comando"; exit; }
    sleep 0.02
done
kill "$comando"
exit 125
