#!/usr/bin/env bash
# Outro programa tem o arquivo, com uma trava de cada tipo ou um lease: a
# execução diz que espera, dorme enquanto isso (o processador fica livre) e
# não mexe em nada; depois vai até o fim. Também quando, enquanto ela espera,
# o arquivo é apagado ou outro é posto no lugar: o arquivo sob o nome é o
# desta execução.
#
# Uso: travas.sh PROGRAMA DIRETORIO_ESPERADO
set -u
source "$(dirname "$0")/../lib/casos.sh"
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"

# Quem espera perto de um segundo gasta só uma fração pequena dele no
# processador: dorme no núcleo, não pergunta sem parar.
confere_que_dormiu() {
    awk -v s="$(cat "$trabalho/processador")" 'BEGIN { exit !(s < 0.25) }' ||
        reprova "gastou $(cat "$trabalho/processador") s de processador esperando cerca de 1 s"
}

# $1: o tipo de trava do dono; $2: o que acontece ao arquivo durante a espera.
travado() {
    limpa
    poe_antigo
    toma "$1"
    comeca_esperando
    case $2 in
    intacto) sleep 0.8 ;;
    apagado) rm "$execucao/funcionario.dat" ;;
    trocado) printf 'outro\n' >"$trabalho/outro" && mv "$trabalho/outro" "$execucao/funcionario.dat" ;;
    esac
    solta
    termina_a_espera
    [ "$2" != intacto ] || confere_que_dormiu
}

# Dois donos, um depois do outro: o lockf de um e, enquanto a execução espera
# por ele, o flock de outro. Solto o primeiro, a execução toma as duas de
# novo: não mexe em nada enquanto o segundo tem a sua.
dois_donos() {
    limpa
    poe_antigo
    toma lockf 1
    comeca_esperando
    toma flock 2
    solta 1
    sleep 0.3
    confere_parada
    solta 2
    termina_a_espera
}

# Um dono que espera, ou que quebra a espera desta execução, e a solta sozinho
# (ajudantes/dono.py).
dono_que_solta_sozinho() {
    limpa
    poe_antigo
    toma "$@"
    roda "${padrao[@]}"
    solta
    confere_completa_depois_de_esperar
}

# Um lease de leitura solto 1 s depois de pedido: a abertura espera no
# núcleo, dormindo.
lease() {
    limpa
    poe_antigo
    toma lease 1 1.0
    comeca_esperando
    termina_a_espera
    solta
    confere_que_dormiu
}

# Um dono que solta o lease a cada pedido e o toma de novo logo em seguida,
# por 5 s: a execução entra no primeiro pedido, não quando ele desiste.
lease_de_novo() {
    limpa
    poe_antigo
    toma lease_de_novo
    roda "${padrao[@]}"
    [ ! -e "$trabalho/pronto.1.fim" ] || reprova "só entrou quando o dono desistiu do lease"
    solta
    confere_completa_depois_de_esperar
}

# Um script que roda o programa sob flock(1) com o próprio funcionario.dat
# (com ou sem -o) o faz esperar pela trava de quem o chamou, para sempre: a
# execução diz que espera e não mexe em nada até ser parada. Com um arquivo
# de trava à parte, como o README recomenda, ela vai até o fim.
sob_flock() {
    precisa flock
    limpa
    poe_antigo
    # shellcheck disable=SC2086 # as palavras de $1 vão separadas a flock
    roda "${padrao[@]}" flock $1 timeout "$2"
    if [ "$1" = funcionario.lock ]; then
        confere_completa
        return
    fi
    [ "$status" -eq 124 ] || reprova "código de saída $status; devia esperar até ser parada"
    tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
    confere_intocado "esperava pela trava de quem a chamou"
}

# Outro programa cria funcionario.dat entre o olhar ao nome e a criação
# exclusiva (ajudantes/outro_cria.cpp): a execução olha de novo, abre o
# arquivo do outro e vai até o fim, sem esperar.
criado_por_outro() {
    [ -n "${BIBLIOTECA_OUTRO_CRIA:-}" ] || pula "sem a biblioteca que cria o arquivo antes"
    limpa
    roda "${padrao[@]}" env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_OUTRO_CRIA"
    confere_completa
}

for dono in flock lockf; do
    for mudanca in intacto apagado trocado; do
        verifica "$dono, arquivo $mudanca durante a espera" travado "$dono" "$mudanca"
    done
done
verifica "lockf de um e, durante a espera, flock de outro" dois_donos
# Cada lado com uma trava esperando a outra seria um impasse.
verifica "quem toma as travas na ordem inversa" dono_que_solta_sozinho ordem_inversa
verifica "um lease de leitura, solto 0,3 s depois de pedido" dono_que_solta_sozinho lease
verifica "um lease de leitura, solto 1 s depois de pedido" lease
verifica "um lease tomado de novo a cada pedido" lease_de_novo
verifica "arquivo criado por outro entre o olhar e a criação" criado_por_outro
#   argumentos de flock(1) | segundos até parar
for linha in "funcionario.dat|0.5" "-o funcionario.dat|0.5" "funcionario.lock|20"; do
    IFS='|' read -r argumentos segundos <<<"$linha"
    verifica "sob flock $argumentos" sob_flock "$argumentos" "$segundos"
done
# O aviso sai uma vez só.
verifica "o nome trocado três vezes por arquivos travados" dono_que_solta_sozinho trocas
fim_do_caso
