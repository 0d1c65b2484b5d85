#!/usr/bin/env bash
# Outros programas que não param ao lado da execução: um que toma e solta a
# trava sem pausa, um que cria e apaga o nome sem pausa, e uma camada de
# travas que se contradiz; no Windows, um que toma e solta a trava
# (LockFileEx) sem pausa, ou abre o arquivo sem partilhar a escrita e o
# fecha sem pausa. A execução espera dormindo, ou olha o nome de novo, e
# nunca desiste por um instante de azar.
#
# Uso: agitados.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, AGITADO (ajudantes/agitado.cpp) e BIBLIOTECA_CONTRADITORIO
# (ajudantes/contraditorio.cpp); no Windows, OUTRO_DO_WINDOWS
# (ajudantes/outro_do_windows.cpp).
# partes: 2
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_de_falha "$@"

# Outro programa que toma e solta a trava sem pausa (ajudantes/agitado.cpp,
# ou, no Windows, ajudantes/outro_do_windows.cpp, do jeito $1), já em curso:
# cada execução espera por ele quando preciso e vai até o fim, exata;
# nenhuma toma um instante sem dono por uma recusa (uma recusa assim aparece
# em menos de dez execuções que o encontram). As execuções seguem até 30 ou
# mais, 10 delas tendo encontrado o outro com o arquivo (o aviso da espera);
# numa máquina ocupada demais para isso em 60 s, a linha fica pulada.
agitado() {
    limpa
    poe_antigo
    if no_windows; then
        agita_no_windows "$1"
    else
        comeca_agitado "$1"
    fi
    local i=0 encontraram=0 inicio=$SECONDS
    until ((i >= 30 && encontraram >= 10)) || ((SECONDS - inicio >= 60)); do
        i=$((i + 1))
        roda
        if [ "$status" -ne 0 ] || ! tem_texto "$saida" "$texto_completo"; then
            reprova "a execução $i terminou com $status: $(tail -c 100 "$saida") $(cat "$erros")"
        fi
        if tem_texto "$erros" "$esperando"; then
            encontraram=$((encontraram + 1))
        else
            tem_texto "$erros" "" || reprova "erro padrão: $(cat "$erros")"
        fi
        confere_dados_completos
    done
    kill "$agitado_pid"
    echo "$encontraram de $i execuções encontraram o outro com o arquivo"
    ((encontraram >= 10)) || pula "a máquina ocupada demais: só $encontraram de $i execuções encontraram o outro com o arquivo em 60 s"
}

# Uma camada de travas que se contradiz (ajudantes/contraditorio.cpp: a
# trava de registro ocupada sem esperar, com dono, e dada na hora
# esperando): a execução espera para sempre, mas dormindo, sem mexer no
# arquivo.
contraditoria() {
    [ -n "${BIBLIOTECA_CONTRADITORIO:-}" ] || pula "sem a biblioteca que contradiz as travas"
    limpa
    poe_antigo
    antes_do_programa=(env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$BIBLIOTECA_CONTRADITORIO")
    comeca_esperando
    local pid
    pid=$(pid_do_programa)
    [ -n "$pid" ] || reprova "a execução não está rodando"
    confere_que_dorme "$pid"
    confere_parada
    kill "$pid"
    espera_no_prazo
    confere_intocado "esperava"
}

# Outro programa cria o nome, exclusivo, e o apaga, sem parar
# (ajudantes/agitado.cpp), já em curso: cada execução, sob strace, vai até o
# fim com a saída exata (o arquivo pode ser o do outro, que o apaga), ou
# termina com "Erro ao abrir arquivo" depois de olhar o nome as dez vezes.
# As execuções seguem até 25 ou mais, 5 delas tendo olhado o nome mais de
# uma vez; numa máquina ocupada demais para isso em 40 s, a linha fica
# pulada.
nome_agitado() {
    precisa strace
    # Um olhar é a abertura com O_PATH; no caminho posix-generico, que olha
    # com stat, a abertura (ou criação) do nome que segue cada olhar.
    local olhar='funcionario.dat", [^)]*O_PATH'
    [ -z "${FUNCIONARIO_POSIX_GENERICO:-}" ] || olhar='"funcionario.dat", '

    limpa
    comeca_agitado cria
    local i=0 de_novo=0 olhares inicio=$SECONDS
    until ((i >= 25 && de_novo >= 5)) || ((SECONDS - inicio >= 40)); do
        i=$((i + 1))
        # O arquivo da execução anterior sai: com ele sob o nome, o outro não
        # cria mais nada.
        rm -f "$execucao/funcionario.dat"
        roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=openat
        olhares=$(grep -c "$olhar" "$trabalho/rastro")
        ((olhares <= 1)) || de_novo=$((de_novo + 1))
        if [ "$status" -eq 0 ]; then
            tem_texto "$saida" "$texto_completo" || reprova "a saída da execução $i difere"
        elif ! tem_texto "$saida" $'Erro ao abrir arquivo\n' || [ "$olhares" -ne 10 ]; then
            reprova "a execução $i terminou com $status depois de olhar o nome $olhares vezes: $(cat "$saida")"
        fi
    done
    kill "$agitado_pid"
    echo "$de_novo de $i execuções olharam o nome mais de uma vez"
    ((de_novo >= 5)) || pula "a máquina ocupada demais: só $de_novo de $i execuções olharam o nome mais de uma vez em 40 s"
}

if no_windows; then
    verifica "outro programa do Windows toma e solta a trava sem parar" agitado agita_trava
    verifica "outro programa do Windows abre sem partilhar a escrita e fecha sem parar" agitado agita_aberto
    fim_do_caso
fi
for jeito in ofd posix; do
    verifica "outro programa toma e solta a trava $jeito sem parar" \
        fora_do_posix_generico "$travas_do_linux" agitado "$jeito"
done
verifica "um nome criado e apagado sem parar por outro" nome_agitado
verifica "uma camada de travas que se contradiz" \
    fora_do_posix_generico "não há trava de registro que se contradiga" contraditoria
fim_do_caso
