#!/usr/bin/env bash
# Outro programa tem o arquivo, com uma trava de cada tipo: a execução diz
# que espera e não mexe em nada enquanto isso; depois vai até o fim. Também
# quando, enquanto ela espera, o arquivo é apagado ou outro é posto no lugar:
# o arquivo sob o nome é o desta execução.
#
# Uso: travas.sh PROGRAMA DIRETORIO_ESPERADO
set -u
source "$(dirname "$0")/../comum.sh"
caso_de_falha "$@"

# Começa a execução em segundo plano e espera que ela diga que espera, sem
# ter mexido em nada; $programa_pid é ela.
comeca_esperando() {
    (cd "$execucao" && exec timeout 30 "${padrao[@]}" "$programa") >"$saida" 2>"$erros" 9>&- &
    programa_pid=$!
    espera_texto "$erros" "$esperando" || reprova "não disse que espera: $(cat "$erros")"
    sleep 0.2
    cmp -s "$execucao/funcionario.dat" "$trabalho/antigo" || reprova "mexeu no arquivo travado"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
}
termina_a_espera() {
    wait "$programa_pid"
    status=$?
    confere_completa_depois_de_esperar
}

# $1: o tipo de trava do dono; $2: o que acontece ao arquivo durante a espera.
travado() {
    limpa
    poe_antigo
    toma "$1"
    comeca_esperando
    case $2 in
    apagado) rm "$execucao/funcionario.dat" ;;
    trocado) printf 'outro\n' >"$trabalho/outro" && mv "$trabalho/outro" "$execucao/funcionario.dat" ;;
    esac
    solta
    termina_a_espera
}

# Um dono que espera, ou que quebra a espera desta execução, e a solta sozinho
# (ajudantes/dono.py).
dono_que_solta_sozinho() {
    limpa
    poe_antigo
    toma "$1"
    roda "${padrao[@]}"
    solta
    confere_completa_depois_de_esperar
}

for dono in flock lockf; do
    for mudanca in nenhuma apagado trocado; do
        verifica "$dono, arquivo $mudanca durante a espera" travado "$dono" "$mudanca"
    done
done
# Cada lado com uma trava esperando a outra seria um impasse.
verifica "quem toma as travas na ordem inversa" dono_que_solta_sozinho ordem_inversa
verifica "um lease de leitura, solto depois de pedido" dono_que_solta_sozinho lease
# O aviso sai uma vez só.
verifica "o nome trocado três vezes por arquivos travados" dono_que_solta_sozinho trocas
fim_do_caso
