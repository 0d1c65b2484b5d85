#!/usr/bin/env bash
# O texto da execução num console do Windows, sob o Wine num terminal do
# tmux, linha por linha como uma pessoa o vê na tela (tmux capture-pane):
# cada linha no seu lugar, as vazias também, com os acentos, sem que a
# execução mude a página de código do console (o ajudante pagina_de_codigo.exe
# a escreve antes e depois); e uma mensagem do erro padrão num console, com a
# saída padrão no próprio arquivo (pelo lançador). Também o que a escrita no
# console faz com textos que a execução não escreve (o ajudante
# no_console.exe).
#
# Uso: console_do_windows.sh EMULADOR PROGRAMA LANCADOR PAGINA NO_CONSOLE DIRETORIO_ESPERADO
set -u
emulador=$1 programa=$2 lancador=$3 pagina=$4 no_console=$5 esperado=$6
command -v tmux >/dev/null || { echo "pulado: precisa do tmux, que mostra a tela do console (instale tmux)"; exit 77; }
trabalho=$(mktemp -d)
# O servidor do tmux deste teste, só dele, não passa do teste.
tmux=(tmux -u -S "$trabalho/tmux" -f /dev/null)
trap '"${tmux[@]}" kill-server 2>/dev/null; rm -rf "$trabalho"' EXIT
cp "$programa" "$trabalho/funcionario.exe"
cp "$lancador" "$trabalho/lancador.exe"
cp "$pagina" "$trabalho/pagina.exe"
cp "$no_console" "$trabalho/no_console.exe"

# Uma tela maior que todo texto daqui: nenhuma linha passa da largura nem
# sai por cima.
colunas=400 linhas=300

# As linhas que os comandos, rodados pelo cmd num console novo, deixam na
# tela, sem as vazias de baixo, que ninguém escreveu.
tela() {
    local comando
    # Dentro do terminal, o tmux acha o servidor deste teste por $TMUX; o
    # terminal fica aberto, com a tela, até ela ser lida.
    # O console do Wine escreve no terminal na codificação do locale: em
    # UTF-8, os acentos como estão.
    printf -v comando 'cd %q && LC_ALL=C.UTF-8 %q cmd /c %q; tmux wait-for -S pronto; tmux wait-for lida' \
        "$trabalho" "$emulador" "$1"
    # Num script do bash: o tmux roda o comando pelo shell do usuário, que
    # pode ser um sh sem as aspas $'...' que o printf %q dá a um acento.
    printf '%s\n' "$comando" >"$trabalho/tela.sh"
    "${tmux[@]}" new-session -d -x "$colunas" -y "$linhas" -s tela "bash '$trabalho/tela.sh'"
    timeout 60 "${tmux[@]}" wait-for pronto || echo "(o console não terminou \"$1\" em 60 s)"
    "${tmux[@]}" capture-pane -p -t tela | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
    "${tmux[@]}" wait-for -S lida
    "${tmux[@]}" kill-session -t tela 2>/dev/null
}

falhas=0
reprova() {
    echo "FALHA: $*" >&2
    falhas=1
}

# As linhas vistas ($2) são as esperadas ($1)? Senão, a diferença.
confere_tela() {
    local o_que=$1 esperada=$2 vista=$3
    [ "$vista" = "$esperada" ] ||
        reprova "o console não mostra $o_que linha por linha:"$'\n'"$(diff <(printf '%s\n' "$esperada") \
            <(printf '%s\n' "$vista") | head -n 20 | cat -A)"
}

# A execução inteira, entre as duas páginas de código: a primeira numa linha
# própria, a segunda logo depois da última linha da execução, que não termina
# em quebra de linha.
vista=$(tela 'pagina.exe & funcionario.exe & pagina.exe')
if [[ $vista =~ ^pagina\ ([0-9]+)$'\n' ]] && [[ $vista =~ pagina\ ([0-9]+)$ ]]; then
    antes=${vista%%$'\n'*} depois=${vista##*pagina }
    [ "$antes" = "pagina $depois" ] ||
        reprova "a página de código do console mudou: ${antes#pagina } antes, $depois depois"
    confere_tela "o texto da execução" "$antes"$'\n'"$(cat "$esperado/saida.txt")pagina $depois" "$vista"
    echo "página de código ${antes#pagina } antes e depois da execução"
else
    reprova "o console não mostra as duas páginas de código em volta da execução: ${vista:0:200}"
fi

# Uma mensagem com acentos no erro padrão, um console, numa linha só.
confere_tela "a mensagem do erro padrão" "A saída padrão é o próprio funcionario.dat" \
    "$(tela 'lancador.exe saida funcionario.exe')"

# Cada escrita é um texto inteiro: meio caractere no fim, ou um byte que não
# é UTF-8, aparece como U+FFFD, também na última escrita, e nada espera pela
# escrita seguinte; um texto maior que os pedaços da conversão vai todo, com
# um caractere partido entre dois pedaços inteiro.
x50=$(printf 'x%.0s' {1..50})
e300=$(printf 'é%.0s' {1..300})
esperada="SOBRA�|��|�|$x50"$'\n'"$(for _ in {1..99}; do echo "$x50"; done)"$'\n'"|a$e300"$'\n'"fim�certo"
confere_tela "os textos partidos de no_console.exe" "$esperada" "$(tela 'no_console.exe && echo certo')"

[ "$falhas" -eq 0 ] || exit 1
echo "ok: o texto da execução, uma mensagem do erro padrão e textos partidos, num console, linha por linha"
