# shellcheck shell=bash
# Os casos de falha do Windows (falhas_do_windows/, e os de falhas/ que
# dizem "também no Windows"), sob o Wine: o programa de teste
# funcionario_provado.exe (ajudantes/sistema_provado.cpp), em que cada
# chamada da camada do Windows pode falhar e a memória pode faltar, é rodado
# como o programa, com as mesmas conferências dos casos do Linux
# (lib/execucao.sh). Para `source`, depois de nada: pede casos.sh.
#
#   caso_do_windows PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO  começa o caso
#   roda_pelo_lancador ARGUMENTOS...  roda pelo lançador do Windows
#                                  (ajudantes/lancador.cpp), em $execucao,
#                                  como roda; $antes_do_lancador vem antes
#   roda_no_console [PREFIXO...]   roda num console do Wine (num terminal do
#                                  tmux); $status e, em $saida, a tela
#   confere_tela                   o que uma execução com falha pode deixar
#                                  num console (como confere_desfecho)
#   toma_no_windows MODO           outro programa do Windows tem o arquivo
#                                  (ajudantes/outro_do_windows.cpp, em
#                                  OUTRO_DO_WINDOWS); solta (outros_programas.sh)
#                                  o solta
#   agita_no_windows MODO          o mesmo, tomando e soltando sem parar;
#                                  $agitado_pid é ele

# shellcheck source=../lib/casos.sh
source "${BASH_SOURCE[0]%/*}/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "${BASH_SOURCE[0]%/*}/outros_programas.sh"

caso_do_windows() {
    na_acao_padrao "$@"
    # shellcheck disable=SC2034 # para os casos
    lancador=$3
    # O emulador pode estar numa pasta com espaços.
    emulador=("$2")
    quebras_crlf=1
    prepara "$1" "$4"
    # Os arquivos que o programa de teste escreve, num caminho que ele
    # (sob o Wine) e o shell leem igual.
    chamadas=$trabalho/chamadas
    # shellcheck disable=SC2034 # para os casos
    contagem=$trabalho/contagem
    # Onde o programa de teste diz que começou (marca_o_comeco,
    # lib/execucao.sh), também como outro usuário (sem_permissao).
    mkdir "$trabalho/comecos"
    chmod 1777 "$trabalho/comecos"
}

# O lançador, na pasta de trabalho (o Wine, no locale C dos casos, não abre
# um programa cujo caminho tem acentos), com os ARGUMENTOS antes do programa.
antes_do_lancador=()
roda_pelo_lancador() {
    [ -e "$trabalho/lancador.exe" ] || cp "$lancador" "$trabalho/lancador.exe"
    de_novo_se_o_wine_falhou roda_pelo_lancador_uma_vez "$@"
    sem_cr
}
roda_pelo_lancador_uma_vez() {
    tira_a_armadilha
    (cd "$execucao" && exec "${antes_do_lancador[@]}" "${emulador[@]}" "$trabalho/lancador.exe" "$@" "$programa" \
        >"$saida" 2>"$erros" <&"$entrada_do_caso" {entrada_do_caso}<&-) &
    com_prazo $!
}

# Cada execução de um caso do Windows num console novo, num terminal do tmux
# só do caso, que o vigia do caso e o trap de cada linha encerram.
roda_no_console() {
    command -v tmux >/dev/null || pula "precisa do tmux, que mostra a tela do console (instale tmux)"
    de_novo_se_o_wine_falhou roda_no_console_uma_vez "$@"
}
roda_no_console_uma_vez() {
    local tmux=(tmux -u -S "$trabalho/tmux" -f /dev/null) comando palavras
    printf -v palavras '%q ' "$@" "${emulador[@]}" "$programa"
    # O console do Wine escreve no terminal na codificação do locale: em
    # UTF-8, os acentos como estão.
    printf -v comando 'cd %q && LC_ALL=C.UTF-8 %s' "$execucao" "$palavras"
    comando+="; echo \$? >$(printf %q "$trabalho/status"); tmux wait-for -S pronto; tmux wait-for lida"
    rm -f "$trabalho/status"
    # Num script do bash: o tmux roda o comando pelo shell do usuário, que
    # pode ser um sh sem as aspas $'...' que o printf %q dá a um acento.
    printf '%s\n' "$comando" >"$trabalho/no_console.sh"
    "${tmux[@]}" new-session -d -x 400 -y 300 -s console "bash '$trabalho/no_console.sh'"
    timeout 120 "${tmux[@]}" wait-for pronto || reprova "a execução no console não terminou em 120 s"
    # A tela, sem as linhas vazias de baixo, que ninguém escreveu. O console
    # do Wine desenha no terminal depois que o programa acaba: a tela vale
    # quando duas leituras seguidas, com 0,2 s entre elas, são iguais.
    local antes='' agora i
    for ((i = 0; i < 50; i++)); do
        agora=$("${tmux[@]}" capture-pane -p -t console | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
        [ "$i" -eq 0 ] || [ "$agora" != "$antes" ] || break
        antes=$agora
        sleep 0.2
    done
    printf '%s\n' "$agora" >"$saida"
    "${tmux[@]}" wait-for -S lida
    "${tmux[@]}" kill-server 2>/dev/null
    status=$(cat "$trabalho/status")
    : >"$erros"
}

# Como confere_desfecho, pela tela de uma execução num console: código 0 e a
# tela com o texto inteiro; ou código 1 e a tela com o texto até um título
# ou registro e a mensagem numa linha nova (ou só a mensagem, com o arquivo
# antigo intacto, se a abertura falhou), e só registros inteiros no arquivo.
# A tela não mostra se a última linha termina numa quebra de linha: a
# mensagem é a última linha.
confere_tela() {
    local tela antes
    le_texto tela "$saida" || reprova "a tela tem um byte zero"
    tela=${tela%$'\n'}
    mensagem=
    case $status in
    0)
        [ "$tela" = "$texto_completo" ] ||
            reprova "a tela difere da execução normal:"$'\n'"$(diff <(printf '%s\n' "$texto_completo") \
                <(printf '%s\n' "$tela") | head -n 20)"
        confere_dados_completos
        return
        ;;
    1) ;;
    *) reprova "código de saída $status (sinal ou travamento)" ;;
    esac
    mensagem_no_fim mensagem "$tela"$'\n'
    [ -n "$mensagem" ] || reprova "código 1 sem mensagem na última linha da tela: ${tela: -80}"
    antes=${tela:0:${#tela} - ${#mensagem}}
    if [ "$mensagem" = "Erro ao abrir arquivo" ]; then
        [ -z "$antes" ] || reprova "texto antes de \"$mensagem\""
        confere_intocado "a abertura falhou"
        return
    fi
    [ "${antes: -1}" = $'\n' ] || reprova "\"$mensagem\" não começa numa linha nova"
    antes=${antes%$'\n'}
    [[ $paradas == *" ${#antes} "* ]] ||
        reprova "a tela antes de \"$mensagem\" para fora de um título ou registro (${#antes} bytes)"
    [[ $texto_completo == "$antes"* ]] || reprova "a tela antes da falha não é a da execução normal"
    confere_dados_parciais
}

# Os erros do Windows que a camada distingue, pelos nomes da documentação.
declare -A erro_do_windows=([ERROR_INVALID_FUNCTION]=1 [ERROR_FILE_NOT_FOUND]=2 [ERROR_PATH_NOT_FOUND]=3
    [ERROR_GEN_FAILURE]=31 [ERROR_SHARING_VIOLATION]=32 [ERROR_LOCK_VIOLATION]=33 [ERROR_NOT_SUPPORTED]=50
    [ERROR_FILE_EXISTS]=80 [ERROR_IO_PENDING]=997)

# Uma execução com a saída e o erro padrão em arquivos, antes ("novo": sem
# funcionario.dat; "antigo": com um antigo), com o programa de teste
# contando as chamadas: o nome de cada uma, uma linha por vez, em $chamadas.
conta_chamadas() {
    limpa
    [ "$1" = novo ] || poe_antigo
    rm -f "$chamadas"
    roda env CHAMADAS="$chamadas"
    confere_completa
    [ -s "$chamadas" ] || reprova "o programa de teste não contou as chamadas"
}

# Uma execução com a vez $4 da chamada $2 falhando com o erro $3 (um nome de
# erro_do_windows; ERRO+SEGUINTE: a chamada seguinte falha com SEGUINTE),
# antes $1, termina como a classe $5 diz:
#   exata         código 0, tudo exato, o erro padrão vazio
#   espera        o aviso de espera no erro padrão, e depois tudo exato
#   abrir, gravar código 1 com "Erro ao abrir arquivo" (o arquivo antigo
#                 intacto) ou "Erro ao gravar arquivo" (só registros inteiros)
#   espera+abrir  o aviso de espera, e depois "Erro ao abrir arquivo"
falha_a_chamada() {
    local antes=$1 nome=$2 erro=${3%%+*} seguinte=0 vez=$4 classe=$5
    [[ $3 != *+* ]] || seguinte=${erro_do_windows[${3#*+}]}
    limpa
    [ "$antes" = novo ] || poe_antigo
    roda env FALHA_CHAMADA="$nome" FALHA_NA="$vez" FALHA_ERRO="${erro_do_windows[$erro]}" \
        FALHA_ERRO_SEGUINTE="$seguinte"
    case $classe in
    exata) confere_completa ;;
    espera) confere_completa_depois_de_esperar ;;
    abrir) confere_falha "Erro ao abrir arquivo" ;;
    gravar) confere_falha "Erro ao gravar arquivo" ;;
    espera+abrir)
        tem_texto "$erros" "$esperando" || reprova "erro padrão sem o aviso de espera: $(cat "$erros")"
        : >"$erros"
        confere_falha "Erro ao abrir arquivo"
        ;;
    *) reprova "classe desconhecida na tabela: $classe" ;;
    esac
}

# Cada chamada de $chamadas e quantas vezes foi feita.
vezes_de_cada_chamada() {
    awk '{ vezes[$1]++ } END { for (nome in vezes) print nome, vezes[nome] }' "$chamadas" 2>/dev/null
}

# Cada linha da tabela, "ANTES NOME ERRO: CLASSE..." (uma classe para cada
# vez que a execução faz a chamada), vira uma conferência para cada vez; uma
# tabela que não diz tantas classes quantas chamadas a execução faz
# reprova, pois a camada mudou.
confere_a_tabela() {
    local linha antes nome erro classes vez total chamada vezes
    local -A vezes_de
    for linha in "$@"; do
        read -r antes nome erro classes <<<"$linha"
        erro=${erro%:}
        if [ -z "${vezes_de[$antes]:-}" ]; then
            verifica "$antes: a execução normal, contando as chamadas" conta_chamadas "$antes"
            vezes_de[$antes]=1
            while read -r chamada vezes; do
                vezes_de[$antes:$chamada]=$vezes
            done < <(vezes_de_cada_chamada)
        fi
        read -r -a classes <<<"$classes"
        total=${vezes_de[$antes:$nome]:-0}
        if [ "${#classes[@]}" -ne "$total" ]; then
            verifica "$antes, $nome: a tabela diz ${#classes[@]} chamadas" \
                reprova "a execução faz $total chamadas a $nome, e a tabela diz ${#classes[@]}: a camada mudou"
            continue
        fi
        for ((vez = 1; vez <= total; vez++)); do
            verifica "$antes, $nome com $erro, na vez $vez de $total: ${classes[vez - 1]}" \
                falha_a_chamada "$antes" "$nome" "$erro" "$vez" "${classes[vez - 1]}"
        done
    done
}

# Uma execução num console: o que chegou a WriteConsoleW (em $trabalho/no_console,
# UTF-16LE) é o texto inteiro, cada quebra de linha como CR LF; e as
# chamadas que ela fez, em $chamadas.
confere_o_console() {
    limpa
    rm -f "$trabalho/no_console" "$chamadas"
    roda_no_console env NO_CONSOLE="$trabalho/no_console" CHAMADAS="$chamadas"
    confere_tela
    [ "$status" -eq 0 ] || reprova "código $status"
    local recebido esperado
    recebido=$(iconv -f UTF-16LE -t UTF-8 "$trabalho/no_console" | od -A n -t x1 -v)
    esperado=$(printf '%s' "${texto_completo//$'\n'/$'\r\n'}" | od -A n -t x1 -v)
    [ "$recebido" = "$esperado" ] ||
        reprova "WriteConsoleW não recebeu o texto com CR LF:"$'\n'"$(diff <(tr -s ' ' '\n' <<<"$esperado") \
            <(tr -s ' ' '\n' <<<"$recebido") | head -n 10)"
}

# A vez $2 da chamada $1, num console, falha: o resto vai, e no fim o erro
# padrão (o console) diz uma vez "Erro ao escrever na saída padrão", com o
# arquivo inteiro. A mensagem começa numa linha própria do erro padrão, que
# no console segue a última linha da saída, sem quebra de linha no fim.
falha_no_console() {
    limpa
    roda_no_console env FALHA_CHAMADA="$1" FALHA_NA="$2"
    confere_status 1
    local tela mensagem="Erro ao escrever na saída padrão"
    le_texto tela "$saida"
    [[ $tela == *"$mensagem"$'\n' && ${tela%"$mensagem"$'\n'} != *"$mensagem"* ]] ||
        reprova "a tela não termina com \"$mensagem\", uma vez: ${tela: -80}"
    confere_dados_completos
}

# Cada vez de cada chamada da escrita no console falhando, pelas vezes de
# uma execução num console.
confere_as_escritas_no_console() {
    verifica "num console, WriteConsoleW recebe o texto inteiro, com CR LF" confere_o_console
    local nome vez total
    for nome in MultiByteToWideChar WriteConsoleW; do
        total=$(grep -c -x -F "$nome" "$chamadas" 2>/dev/null)
        [ "${total:-0}" -gt 0 ] || {
            verifica "num console, $nome" reprova "a execução num console não chamou $nome"
            continue
        }
        for ((vez = 1; vez <= total; vez++)); do
            verifica "num console, $nome falha na vez $vez de $total" falha_no_console "$nome" "$vez"
        done
    done
}

# O ajudante, na pasta de trabalho: o Wine, no locale C dos casos, não abre
# um programa cujo caminho tem acentos ("Área de Trabalho").
outro_do_windows() {
    [ -n "${OUTRO_DO_WINDOWS:-}" ] || pula "sem o ajudante outro_do_windows.exe: OUTRO_DO_WINDOWS no ambiente (o ctest o dá)"
    cp "$OUTRO_DO_WINDOWS" "$trabalho/outro_do_windows.exe"
}

# Outro programa do Windows, sob o mesmo Wine, tem funcionario.dat do jeito
# $1 (trava ou aberto) e diz que está pronto; solta o solta, pelo fim da
# entrada dele, como os donos de toma.
toma_no_windows() {
    outro_do_windows
    local vez
    for ((vez = 1; vez <= 5; vez++)); do
        rm -f "$trabalho/pronto.1" "$trabalho/solta.1"
        mkfifo "$trabalho/solta.1"
        rm -f "$trabalho/comecos/outro"
        (cd "$execucao" && COMECOU=$trabalho/comecos/outro \
            exec "${emulador[@]}" "$trabalho/outro_do_windows.exe" "$1" funcionario.dat "$trabalho/pronto.1") \
            <"$trabalho/solta.1" >"$trabalho/outro.log" 2>&1 11>&- 12>&- &
        dono_pid[1]=$!
        exec 11>"$trabalho/solta.1"
        espera_texto "$trabalho/pronto.1" "" "${dono_pid[1]}" && return
        exec 11>&-
        wait "${dono_pid[1]}"
        o_outro_nao_comecou || break
    done
    reprova "o outro programa do Windows não tomou o arquivo: $(cat "$trabalho/outro.log")"
}

# O Wine não começou o ajudante: ele não criou o seu COMECOU
# (de_novo_se_o_wine_falhou, lib/execucao.sh).
o_outro_nao_comecou() {
    [ ! -e "$trabalho/comecos/outro" ]
}

# Outro programa do Windows toma e solta funcionario.dat sem parar, do jeito
# $1 (agita_trava ou agita_aberto), já em curso quando volta.
agita_no_windows() {
    outro_do_windows
    local vez
    for ((vez = 1; vez <= 5; vez++)); do
        rm -f "$trabalho/agitado_pronto" "$trabalho/comecos/outro"
        (cd "$execucao" && COMECOU=$trabalho/comecos/outro \
            exec "${emulador[@]}" "$trabalho/outro_do_windows.exe" "$1" funcionario.dat 120 \
            "$trabalho/agitado_pronto") >"$trabalho/outro.log" 2>&1 &
        # shellcheck disable=SC2034 # para os casos
        agitado_pid=$!
        espera_texto "$trabalho/agitado_pronto" "" "$agitado_pid" && return
        kill "$agitado_pid" 2>/dev/null
        wait "$agitado_pid"
        o_outro_nao_comecou || break
    done
    reprova "o outro programa do Windows não começou: $(cat "$trabalho/outro.log")"
}
