# shellcheck shell=bash
# Rodar o programa como um usuário o roda e conferir o que a execução deixou:
# um diretório de trabalho com uma cópia do programa, uma execução num
# diretório novo e as conferências. Para `source`; os outros arquivos de
# tests/lib o pedem.
#
#   prepara PROGRAMA DIRETORIO_ESPERADO   define $trabalho, $execucao, $programa (a
#                                         cópia) e os esperados
#   limpa                                 esvazia $execucao
#   poe_antigo                            um funcionario.dat antigo em $execucao
#   roda [PREFIXO...]                     roda em $execucao; $status, $saida, $erros
#   roda_por_cano [PREFIXO...]            o mesmo, com a saída por um cano
#   roda_sem_saida [PREFIXO...]           o mesmo, com a saída padrão fechada
#   roda_com REDIRECIONAMENTOS [PREFIXO...]  o mesmo, com os redirecionamentos
#   confere_completa                      código 0, a saída e o arquivo exatos
#   confere_desfecho [escritas|console]   o que uma execução com falha pode deixar
#   confere_falha MENSAGEM                código 1 com MENSAGEM, e só registros inteiros
#                                         e corretos
#   pula MOTIVO / reprova MOTIVO / precisa COMANDO

[ -z "${LIB_EXECUCAO:-}" ] || return 0
LIB_EXECUCAO=1

# Os tamanhos dos textos em bytes, não em caracteres.
export LC_ALL=C

# A descrição do formato e o seu leitor, de onde vêm os campos do registro.
formato=${BASH_SOURCE[0]%/*}/../../formato/funcionario.ksy
descricao=${BASH_SOURCE[0]%/*}/../descricao.py

pula() {
    echo "pulado${caso:+ ($caso)}: $*"
    exit 77
}
reprova() {
    echo "FALHA${caso:+ ($caso)}: $*" >&2
    exit 1
}

tamanho() { stat -c %s "$1"; }

# Uma execução que diz o que os esperados dizem, de outro jeito, é um
# esperado velho: o resumo do ctest diz uma vez como refazê-lo.
refaz="a execução difere dos esperados"

# Poucos processos: prepara roda uma vez em cada caso e em cada parte de
# falha.chamadas, e o que vem do texto esperado se conta no próprio shell.
prepara() {
    local origem=$1 esperado=$2 tamanhos
    trabalho=$(mktemp -d)
    # Um LD_PRELOAD se separa em espaços e dois-pontos: sem eles no caminho
    # (um TMPDIR com espaço), a pasta de trabalho vai para /tmp.
    [[ $trabalho != *[[:space:]:]* ]] || { rm -rf "$trabalho" && trabalho=$(mktemp -d -p /tmp); }
    # O que ficou em segundo plano (um dono de trava, um lado de um FIFO)
    # não sobrevive a um teste que falhou.
    trap '{ kill $(jobs -p) || true; } 2>/dev/null; rm -rf "$trabalho"' EXIT
    vigia_o_caso
    # Um FIFO em que ninguém escreve: um read com prazo nele é uma pausa sem
    # processo novo (pausa).
    mkfifo "$trabalho/pausa"
    # A entrada do caso, que as execuções em segundo plano recebem (com_prazo).
    exec {entrada_do_caso}<&0
    programa=$trabalho/funcionario
    # Um programa do Windows, que roda sob "${emulador[@]}" (lib/windows.sh).
    [[ $origem != *.exe ]] || programa=$programa.exe
    execucao=$trabalho/execucao
    cp "$origem" "$programa"
    mkdir "$execucao"
    # As bibliotecas de LD_PRELOAD, de uma compilação que pode estar numa
    # pasta com espaços ("Área de Trabalho"), vão para a pasta de trabalho.
    local biblioteca
    for biblioteca in "${!BIBLIOTECA_@}"; do
        [ -n "${!biblioteca}" ] || continue
        cp "${!biblioteca}" "$trabalho/${biblioteca,,}.so"
        export "$biblioteca=$trabalho/${biblioteca,,}.so"
    done
    chmod 755 "$trabalho" "$programa"
    saida=$trabalho/saida
    erros=$trabalho/erros
    saida_completa=$esperado/saida.txt
    dados_finais=$esperado/funcionario.dat
    cinco=$esperado/cinco_registros.dat
    texto_completo=
    le_texto texto_completo "$saida_completa" || reprova "$saida_completa tem um byte zero"
    # O tamanho de um registro: o do arquivo final pelos registros da última
    # listagem.
    local ultima=${texto_completo##*"Lendo funcionários do arquivo..."}
    registros_finais=0
    while [[ $ultima == *$'\nFuncionario de código '* ]]; do
        ultima=${ultima#*$'\nFuncionario de código '}
        registros_finais=$((registros_finais + 1))
    done
    tamanhos=$(stat -c %s "$dados_finais" "$cinco")
    tamanho_final=${tamanhos%$'\n'*}
    tamanho_dos_cinco=${tamanhos#*$'\n'}
    ((registros_finais > 0 && tamanho_final % registros_finais == 0)) ||
        reprova "$esperado: $tamanho_final bytes em funcionario.dat não são os $registros_finais registros da última listagem de saida.txt; $refaz"
    tamanho_do_registro=$((tamanho_final / registros_finais))
    # Os estados pelos quais o arquivo passa: os cinco primeiros registros;
    # depois, os acrescentados no fim (sem_troca, feito na primeira vez que
    # se precisa dele); o final, com o quarto trocado.
    sem_troca=$trabalho/sem_troca.dat
    paradas=" $(paradas_em "$texto_completo") "
}

# Um caso que o ctest mata (passou do prazo) não chega ao trap de EXIT: um
# vigia em segundo plano, quando o caso some, mata o que ainda roda a partir
# da pasta de trabalho (execuções, donos, trocadores, também os que um
# timeout pôs num grupo de processos à parte) e a apaga.
vigia_o_caso() {
    local caso_pid=$$
    (
        trap '' HUP INT TERM
        while kill -0 "$caso_pid" 2>/dev/null; do sleep 1; done
        pkill -KILL -f -- "$trabalho/" 2>/dev/null
        rm -rf "$trabalho"
    ) </dev/null >/dev/null 2>&1 &
    disown
}

# Onde a execução normal pode parar antes de uma falha no meio dela, em
# bytes do texto $1 (com LC_ALL=C, ${#texto} conta bytes), separadas por
# espaços: depois do primeiro título, de cada título seguinte (com as duas
# quebras de linha dele), de cada registro mostrado (a fileira de 46
# asteriscos que o fecha, depois da linha do salário) e no fim.
paradas_em() {
    local resto=$1 antes numero lidos=0 quebras=0 titulo=arquivo... salario='Salário: '
    # Os títulos terminam em "arquivo...": o primeiro sem quebra de linha.
    while [[ $resto == *"$titulo"* ]]; do
        antes=${resto%%"$titulo"*}
        resto=${resto#*"$titulo"}
        lidos=$((lidos + ${#antes} + ${#titulo}))
        printf '%s ' $((lidos + quebras))
        quebras=2
    done
    resto=$1 lidos=0
    while [[ $resto == *"$salario"* ]]; do
        antes=${resto%%"$salario"*}
        resto=${resto#*"$salario"}
        numero=${resto%%[!0-9.]*}
        lidos=$((lidos + ${#antes} + ${#salario}))
        printf '%s ' $((lidos + ${#numero} + 1 + 46))
    done
    printf '%s' "${#1}"
}

# O strace, com o que precisa quem roda debaixo dele: o LeakSanitizer de uma
# compilação com sanitizadores não funciona sob ptrace.
# shellcheck disable=SC2034 # para os casos
sob_strace=(strace -E ASAN_OPTIONS=detect_leaks=0)

limpa() { rm -rf "${execucao:?}"/* "$trabalho/antigo"; }

# Um funcionario.dat de outra execução, que uma falha na abertura não pode
# mexer: confere_desfecho o compara, byte a byte.
poe_antigo() {
    local antigo='dados antigos, que não são registros'
    printf '%s\n' "$antigo" >"$trabalho/antigo"
    printf '%s\n' "$antigo" >"$execucao/funcionario.dat"
}

# funcionario.dat está como antes da execução: o antigo, ou nenhum?
intocado() {
    if [ -e "$trabalho/antigo" ]; then
        cmp -s "$execucao/funcionario.dat" "$trabalho/antigo"
    else
        [ ! -s "$execucao/funcionario.dat" ]
    fi
}
confere_intocado() {
    intocado || reprova "$1, e funcionario.dat não está como antes"
}

# O que roda o programa: nada no Linux; o Wine, num caso do Windows
# (lib/windows.sh), que também dá quebras_crlf.
emulador=()
quebras_crlf=

# Roda o programa em $execucao; os argumentos vêm antes dele (ambiente,
# limites, usuário, strace). Sem processos no meio, e com prazo (com_prazo).
roda() {
    de_novo_se_o_wine_falhou roda_uma_vez "$@"
    sem_cr
}
roda_uma_vez() {
    tira_a_armadilha
    (cd "$execucao" && exec "${sinais_padrao[@]}" "$@" "${emulador[@]}" "$programa" >"$saida" 2>"$erros" \
        <&"$entrada_do_caso" {entrada_do_caso}<&-) &
    com_prazo $!
}

# Cada execução tem um prazo, guardado neste shell por um relógio em
# segundo plano (relogio), e não por um processo entre o caso e ela (um
# timeout teria cópias dos descritores que ela herda, e das travas deles):
# uma que espera para sempre é morta em $prazo_da_execucao s e reprova,
# dizendo qual linha esperou. Espera a execução $1, começada em segundo
# plano por uma subshell que faz exec dela; $status é o código dela. Em
# segundo plano, a entrada dela seria /dev/null e SIGINT e SIGQUIT viriam
# ignorados: ela recebe a entrada do caso ($entrada_do_caso, de prepara) e,
# por $sinais_padrao, esses sinais na ação padrão. Ela se espera com um
# wait comum, que acha também uma execução que já terminou (wait -n não a
# acharia, e esperaria o relógio).
prazo_da_execucao=60
sinais_padrao=(env "--default-signal=INT,QUIT")
com_prazo() {
    comeca_o_prazo "$1"
    espera_no_prazo
}
# As duas metades de com_prazo, para quem faz algo enquanto a execução roda
# (comeca_esperando e termina_a_espera, lib/outros_programas.sh).
comeca_o_prazo() {
    execucao_pid=$1
    passou=$trabalho/passou.$1
    rm -f "$passou"
    relogio "$execucao_pid" "$passou"
    relogio_pid=$!
    eval "$armadilha"
}
espera_no_prazo() {
    wait "$execucao_pid" 2>/dev/null
    status=$?
    kill -KILL "$relogio_pid" 2>/dev/null
    wait "$relogio_pid" 2>/dev/null
    [ ! -e "$passou" ] ||
        reprova "a execução passou de $prazo_da_execucao s, esperando para sempre; erro padrão: $(head -c 300 "$erros" 2>/dev/null)"
}

# O relógio da execução $1, em segundo plano ($!): passado o prazo, cria $2
# e mata a execução (e o que a subshell dela começou, se não fez exec: um
# cano). É um processo só, que espera numa pausa sem processo novo: morto a
# qualquer momento, não deixa nada para trás (um sleep que sobrasse
# seguraria o que herdou, como o espaço de montagens de um caso em unshare,
# com cópias das montagens FUSE de falha.rede). Para-se com SIGKILL, que não
# passa por tratador algum (num bash que herdou uma armadilha, SIGTERM passa).
relogio() {
    (
        # Nem segura o que o caso abriu: um dono só se vê solto quando todos
        # fecham o FIFO dele (solta, lib/outros_programas.sh).
        local fd
        for ((fd = 3; fd < 255; fd++)); do eval "exec $fd>&-"; done
        pausa "$prazo_da_execucao"
        : >"$2"
        pkill -KILL -P "$1"
        kill -KILL "$1"
    ) >/dev/null 2>&1 &
}

# Um processo em segundo plano, morto antes de o bash dele fazer exec, roda
# o trap de EXIT da linha (o umount de um caso, o kill dos outros): as
# execuções e o relógio começam sem ele, que com_prazo devolve.
armadilha=
tira_a_armadilha() {
    armadilha=$(trap -p EXIT)
    trap - EXIT
}

# Sob o Wine, começar um processo às vezes falha quando outros começam ao
# mesmo tempo (CreateProcess com ERROR_INTERNAL_ERROR, que o start.exe do
# Wine diz na saída, ou o código 53 ou 1 sem texto algum): o programa de
# teste nem chegou a main, onde cria $COMECOU, e a execução se repete, até
# cinco vezes. No Linux, uma vez só, sem nada a mais.
de_novo_se_o_wine_falhou() {
    local vez
    for ((vez = 1; vez <= 5; vez++)); do
        marca_o_comeco
        "$@"
        [ ${#emulador[@]} -gt 0 ] && o_wine_nao_comecou || break
        echo "o Wine não começou a execução (código $status); de novo"
    done
}
o_wine_nao_comecou() {
    [ ! -e "$COMECOU" ]
}
# O arquivo que o programa de teste do Windows cria ao começar main, na
# pasta $trabalho/comecos (de caso_do_windows, lib/windows.sh).
marca_o_comeco() {
    [ ${#emulador[@]} -gt 0 ] || return 0
    export COMECOU=$trabalho/comecos/${saida##*/}
    rm -f "$COMECOU"
}

# Um programa do Windows escreve num arquivo ou num cano cada quebra de
# linha como CR LF: com quebras_crlf, a saída e o erro padrão (ou os
# arquivos dados) voltam a LF,
# para as mesmas conferências, e uma quebra sem o CR, ou um CR sozinho,
# reprova.
sem_cr() {
    [ -n "$quebras_crlf" ] || return 0
    local arquivo texto
    [ $# -gt 0 ] || set -- "$saida" "$erros"
    for arquivo in "$@"; do
        le_texto texto "$arquivo" || continue
        [[ ${texto//$'\r\n'/} != *[$'\r\n']* ]] ||
            reprova "$(basename "$arquivo"): uma quebra de linha que não é CR LF: $(head -c 300 "$arquivo" | cat -v)"
        printf '%s' "${texto//$'\r\n'/$'\n'}" >"$arquivo"
    done
}

# Como roda, com a saída padrão indo para $saida por um cano, fora do
# alcance de um limite de tamanho de arquivo (prlimit --fsize). Quem lê o
# cano, em $execucao, é $leitor_do_cano (cat, ou tee -a funcionario.dat).
leitor_do_cano=(cat)
roda_por_cano() {
    de_novo_se_o_wine_falhou roda_por_cano_uma_vez "$@"
    sem_cr
}
roda_por_cano_uma_vez() {
    tira_a_armadilha
    (
        cd "$execucao" || exit 125
        "${sinais_padrao[@]}" "$@" "${emulador[@]}" "$programa" 2>"$erros" <&"$entrada_do_caso" \
            {entrada_do_caso}<&- | "${leitor_do_cano[@]}" >"$saida"
        exit "${PIPESTATUS[0]}"
    ) &
    com_prazo $!
}

# Como roda, com a saída padrão num cano cuja leitura já se fechou: um
# python3 faz o cano e dá lugar ao programa (exec), com SIGPIPE e SIGXFSZ
# na ação padrão, que ele ignora.
roda_num_cano_sem_leitor() {
    precisa python3
    de_novo_se_o_wine_falhou roda_num_cano_sem_leitor_uma_vez "$@"
    sem_cr
}
roda_num_cano_sem_leitor_uma_vez() {
    tira_a_armadilha
    (cd "$execucao" && exec python3 -c 'import os, signal, sys
leitura, escrita = os.pipe()
os.close(leitura)
os.dup2(escrita, 1)
os.close(escrita)
for sinal in (signal.SIGPIPE, signal.SIGXFSZ):
    signal.signal(sinal, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' "${sinais_padrao[@]}" "$@" "${emulador[@]}" "$programa" 2>"$erros" \
        <&"$entrada_do_caso" {entrada_do_caso}<&-) &
    com_prazo $!
}

# Como roda, mas com a saída padrão fechada.
roda_sem_saida() {
    de_novo_se_o_wine_falhou roda_sem_saida_uma_vez "$@"
    sem_cr
}
roda_sem_saida_uma_vez() {
    tira_a_armadilha
    (cd "$execucao" && exec "${sinais_padrao[@]}" "$@" "${emulador[@]}" "$programa" >&- 2>"$erros" \
        <&"$entrada_do_caso" {entrada_do_caso}<&-) &
    com_prazo $!
}

confere_status() {
    [ "$status" -eq "$1" ] || reprova "código de saída $status, esperado $1"
}

# $1 tem exatamente o texto $2?
tem_texto() {
    local texto
    [ -e "$1" ] || return 1
    le_texto texto "$1" && [ "$texto" = "$2" ]
}

# Como a saída $1 difere da esperada: as primeiras linhas de diff -u.
diferenca_de_texto() {
    diff -u --label esperada --label "$(basename "$1")" "$saida_completa" "$1" | head -n 40
}

# Onde o funcionario.dat $1 difere do esperado $2: o primeiro byte, o
# registro e o campo (da descrição do formato, se o Python a lê), e os bytes
# do campo nos dois.
diferenca_de_dados() {
    local byte registro campo='' inicio=0 largura=$tamanho_do_registro nome de n
    byte=$(cmp -l "$1" "$2" 2>/dev/null | awk '{ print $1; exit }')
    if [ -z "$byte" ]; then
        echo "tem $(tamanho "$1") bytes, o esperado $(tamanho "$2"), iguais até o fim do menor"
        return
    fi
    byte=$((byte - 1)) registro=$((byte / tamanho_do_registro))
    while read -r nome de n _; do
        if ((byte % tamanho_do_registro < de + n)); then
            campo=", campo $nome" inicio=$de largura=$n
            break
        fi
    done < <(python3 "$descricao" "$formato" 2>/dev/null)
    inicio=$((registro * tamanho_do_registro + inicio))
    echo "difere no byte $byte: registro $registro$campo (bytes $inicio a $((inicio + largura - 1))):" \
        "esperado $(bytes_de "$2" "$inicio" "$largura"), achado $(bytes_de "$1" "$inicio" "$largura")"
}

# Os $3 bytes do arquivo $1 a partir do byte $2, em hexadecimal.
bytes_de() {
    od -A n -t x1 -v -j "$2" -N "$3" "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# Código 0, a saída e o arquivo da execução normal, e o erro padrão vazio
# ou, com $1, exatamente o texto $1.
confere_completa() {
    confere_status 0
    local texto
    le_texto texto "$saida" && [ "$texto" = "$texto_completo" ] ||
        reprova "a saída difere da execução normal:"$'\n'"$(diferenca_de_texto "$saida")"$'\n'"$refaz"
    confere_dados_completos
    tem_texto "$erros" "${1:-}" || reprova "erro padrão: $(cat "$erros")"
}

confere_dados_completos() {
    [ -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat não existe"
    cmp -s "$execucao/funcionario.dat" "$dados_finais" ||
        reprova "funcionario.dat $(diferenca_de_dados "$execucao/funcionario.dat" "$dados_finais"); $refaz"
}

# O arquivo tem só registros inteiros, cada um dos que a execução põe
# naquela posição: nenhum pedaço de registro no fim, nem além do final.
confere_dados_parciais() {
    local dados=$execucao/funcionario.dat total ruim
    [ -f "$dados" ] || reprova "funcionario.dat não existe"
    total=$(tamanho "$dados")
    ((total % tamanho_do_registro == 0)) || reprova "funcionario.dat termina num pedaço de registro ($total bytes)"
    ((total <= tamanho_final)) || reprova "funcionario.dat maior que o da execução normal ($total bytes)"
    [ -e "$sem_troca" ] ||
        { cat "$cinco" && tail -c +$((tamanho_dos_cinco + 1)) "$dados_finais"; } >"$sem_troca"
    # O comum: um começo de um dos dois estados.
    cmp -s -n "$total" "$dados" "$sem_troca" && return
    cmp -s -n "$total" "$dados" "$dados_finais" && return
    # Senão, os registros em que ele difere de cada estado (cmp -l dá cada
    # byte que difere, contado de 1); um registro que difere dos dois não é
    # um dos gravados.
    ruim=$(awk -v r="$tamanho_do_registro" 'FILENAME == ARGV[1] { um[int(($1 - 1) / r)] = 1; next }
                int(($1 - 1) / r) in um { print int(($1 - 1) / r); exit }' \
        <(cmp -l -n "$total" "$dados" "$sem_troca" 2>/dev/null) \
        <(cmp -l -n "$total" "$dados" "$dados_finais" 2>/dev/null))
    [ -z "$ruim" ] || reprova "o registro $ruim de funcionario.dat não é um dos gravados"
}

mensagens=(
    "Erro ao abrir arquivo"
    "Erro ao gravar arquivo"
    "Erro ao ler arquivo"
    "Memória insuficiente"
    "A saída padrão é o próprio funcionario.dat"
    "O erro padrão é o próprio funcionario.dat"
    "Erro ao escrever na saída padrão"
)

# O texto inteiro do arquivo $2 na variável $1, as quebras de linha do fim
# também, sem outro processo (read é do próprio shell). Falso se o arquivo
# tem um byte zero, onde a leitura para: o texto não é o arquivo inteiro.
le_texto() {
    ! IFS= read -r -d '' "$1" 2>/dev/null <"$2"
}

# Na variável $1, a mensagem do programa com que o texto $2 termina (ela e
# uma quebra de linha), ou nada.
# shellcheck disable=SC2034 # achada é a variável $1
mensagem_no_fim() {
    local -n achada=$1
    local m
    achada=
    for m in "${mensagens[@]}"; do
        if [[ $2 == *"$m"$'\n' ]]; then
            achada=$m
            return
        fi
    done
}

# O que uma execução pode deixar quando uma chamada ao sistema falha: código 0
# com tudo exato; ou código 1 com uma das mensagens do programa e só registros
# corretos no arquivo. Uma falha no meio da execução deixa na saída padrão
# exatamente a saída normal até onde ela parou (uma de $paradas) e a mensagem
# numa linha nova, com o erro padrão vazio; uma falha na abertura deixa só a
# mensagem e o arquivo antigo intacto. Com $1 não vazio, a falha também pode
# ter atingido o console, e a mensagem pode ter ido para o erro padrão ou
# faltar: "escritas" (as escritas falhavam) ou "console" (os fluxos do
# console não puderam ser identificados, e nada vai para eles). A mensagem
# vista fica em $mensagem. Os textos se comparam no próprio shell: esta
# conferência roda centenas de vezes em falha.chamadas.
# shellcheck disable=SC2120 # os casos passam escritas ou console
confere_desfecho() {
    local atingido=${1:-} onde texto_da_saida texto_dos_erros antes
    mensagem=
    case $status in
    0)
        confere_completa
        return
        ;;
    1) ;;
    *) reprova "código de saída $status (sinal ou travamento)" ;;
    esac

    # A mensagem está no fim da saída padrão ou, sozinha, no erro padrão.
    le_texto texto_da_saida "$saida" || reprova "a saída tem um byte zero"
    le_texto texto_dos_erros "$erros" || reprova "o erro padrão tem um byte zero"
    mensagem_no_fim mensagem "$texto_da_saida"
    onde=saida
    if [ -n "$texto_dos_erros" ]; then
        [ -z "$mensagem" ] || reprova "mensagem na saída e no erro padrão"
        mensagem_no_fim mensagem "$texto_dos_erros"
        onde=erro
        [ -n "$mensagem" ] && [ "$texto_dos_erros" = "$mensagem"$'\n' ] ||
            reprova "erro padrão: $texto_dos_erros"
    fi
    if [ -z "$mensagem" ]; then
        [ -n "$atingido" ] || reprova "código 1 sem mensagem"
        # Parou na abertura, sem ter onde escrever a mensagem.
        [ -n "$texto_da_saida" ] || [ -n "$texto_dos_erros" ] || ! intocado || return 0
    fi

    case $mensagem in
    "Erro ao escrever na saída padrão")
        # Só a saída padrão falhou: o arquivo foi até o fim.
        [ "$onde" = erro ] || reprova "\"$mensagem\" na saída padrão"
        confere_dados_completos
        return
        ;;
    "Erro ao abrir arquivo")
        [ "$onde" = saida ] || [ -n "$atingido" ] || reprova "\"$mensagem\" no erro padrão"
        [ "$onde" = erro ] || [ "$texto_da_saida" = "$mensagem"$'\n' ] ||
            reprova "texto antes de \"$mensagem\""
        confere_intocado "a abertura falhou"
        return
        ;;
    esac
    antes=$texto_da_saida
    if [ "$onde" = saida ] && [ -n "$mensagem" ]; then
        antes=${texto_da_saida:0:${#texto_da_saida} - ${#mensagem} - 2}
        [[ $paradas == *" ${#antes} "* ]] ||
            reprova "a saída antes de \"$mensagem\" para fora de um título ou registro (${#antes} bytes)"
        [ "${texto_da_saida:${#antes}:1}" = $'\n' ] || reprova "\"$mensagem\" não começa numa linha nova"
    elif [ -n "$mensagem" ] && [ "$atingido" != escritas ]; then
        reprova "\"$mensagem\" no erro padrão, com a saída padrão aceitando texto"
    fi
    [[ $texto_completo == "$antes"* ]] || reprova "a saída antes da falha não é a da execução normal"
    confere_dados_parciais
}

confere_falha() {
    confere_status 1
    confere_desfecho
    [ "$mensagem" = "$1" ] || reprova "mensagem \"$mensagem\", esperada \"$1\""
}

precisa() {
    command -v "$1" >/dev/null || pula "não há $1"
}

esperando=$'Esperando outro programa liberar o funcionario.dat...\n'

# Roda o programa em $execucao por um shell que faz os redirecionamentos $1, escritos como na linha de comando, dentro
# dos de $saida e $erros; o resto dos argumentos vem antes do programa,
# depois dos redirecionamentos (um LD_PRELOAD não chega ao shell).
roda_com() {
    de_novo_se_o_wine_falhou roda_com_uma_vez "$@"
    sem_cr
}
roda_com_uma_vez() {
    tira_a_armadilha
    local redirecionamentos=$1
    shift
    (cd "$execucao" && exec "${sinais_padrao[@]}" bash -c "exec \"\$@\" $redirecionamentos" roda_com \
        "$@" "${emulador[@]}" "$programa" <&"$entrada_do_caso" {entrada_do_caso}<&-) >"$saida" 2>"$erros" &
    com_prazo $!
}

# A execução disse uma vez, no erro padrão, que esperava, e depois foi até o
# fim como a execução normal.
confere_completa_depois_de_esperar() {
    confere_completa "$esperando"
}

# Uma pausa de $1 s sem processo novo: um read com prazo no FIFO de
# prepara, aberto para ler e escrever (a abertura não espera por um
# escritor). Sem o FIFO, um sleep.
pausa() {
    { read -r -t "$1" <>"$trabalho/pausa"; } 2>/dev/null
    (($? > 128)) || sleep "$1"
}

# Espera até 30 s que o arquivo $1 tenha o texto $2 (numa máquina ocupada um
# processo novo pode levar segundos), em pausas de 20 ms; com $3, só enquanto
# o processo $3, que o escreve, roda.
espera_texto() {
    local i
    for ((i = 0; i < 1500; i++)); do
        tem_texto "$1" "$2" && return 0
        [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null || break
        pausa 0.02
    done
    tem_texto "$1" "$2"
}
