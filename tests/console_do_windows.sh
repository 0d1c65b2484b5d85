#!/usr/bin/env bash
# O texto da execução num console do Windows, sob o Wine num pseudoterminal
# (script, do util-linux): o console recebe o texto em UTF-16 e o mostra
# com os acentos, sem que a execução mude a página de código dele (o
# ajudante pagina_de_codigo.exe a escreve antes e depois); e uma mensagem
# do erro padrão num console, com a saída padrão no próprio arquivo (pelo
# lançador). O console do Wine desenha os espaços e parte das quebras de
# linha com sequências de escape: elas saem, e os espaços e quebras de linha
# não contam na comparação. Também o que a escrita no console faz com textos
# que a execução não escreve (o ajudante no_console.exe).
#
# Uso: console_do_windows.sh EMULADOR PROGRAMA LANCADOR PAGINA NO_CONSOLE DIRETORIO_ESPERADO
set -u
emulador=$1 programa=$2 lancador=$3 pagina=$4 no_console=$5 esperado=$6
command -v script >/dev/null || { echo "pulado: não há script (instale util-linux)"; exit 77; }
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
cp "$programa" "$trabalho/funcionario.exe"
cp "$lancador" "$trabalho/lancador.exe"
cp "$pagina" "$trabalho/pagina.exe"
cp "$no_console" "$trabalho/no_console.exe"

# Sem as sequências de escape, os espaços e as quebras de linha.
visivel() {
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b[()][0-9A-Za-z]//g; s/\x1b\][^\x07]*\x07//g; s/\x1b[=>]//g' |
        tr -d ' \t\r\n'
}
# O que os comandos, rodados pelo cmd num console novo, mostram no terminal.
tela() {
    (cd "$trabalho" && timeout 60 script -qec "stty cols 200 rows 50; $emulador cmd /c '$1'" /dev/null </dev/null) | visivel
}

falhas=0
reprova() {
    echo "FALHA: $*" >&2
    falhas=1
}

# A execução inteira, entre as duas páginas de código.
vista=$(tela 'pagina.exe & funcionario.exe & pagina.exe')
texto=$(visivel <"$esperado/saida.txt")
if [[ $vista =~ ^pagina([0-9]+)(.*)pagina([0-9]+)$ ]]; then
    [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[3]}" ] ||
        reprova "a página de código do console mudou: ${BASH_REMATCH[1]} antes, ${BASH_REMATCH[3]} depois"
    [ "${BASH_REMATCH[2]}" = "$texto" ] ||
        reprova "o console não mostra o texto da execução:"$'\n'"$(diff <(fold -w 60 <<<"$texto") \
            <(fold -w 60 <<<"${BASH_REMATCH[2]}") | head -n 10)"
    echo "página de código ${BASH_REMATCH[1]} antes e depois da execução"
else
    reprova "o console não mostra as duas páginas de código em volta da execução: ${vista:0:200}"
fi

# Uma mensagem com acentos no erro padrão, um console.
vista=$(tela 'lancador.exe saida funcionario.exe')
mensagem=$(visivel <<<"A saída padrão é o próprio funcionario.dat")
[ "$vista" = "$mensagem" ] || reprova "o console mostra \"$vista\", não \"$mensagem\""

# Cada escrita é um texto inteiro: meio caractere no fim, ou um byte que não
# é UTF-8, aparece como U+FFFD, também na última escrita, e nada espera pela
# escrita seguinte; um texto maior que 4096 bytes (cem linhas de 50 x) vai
# todo.
vista=$(tela 'no_console.exe && echo certo')
esperada="SOBRA�|��|�|$(printf 'x%.0s' {1..5000})|fim�certo"
[ "$vista" = "$esperada" ] || reprova "no_console.exe mostra \"${vista:0:80}…\" (${#vista} caracteres), não \"${esperada:0:80}…\" (${#esperada})"

[ "$falhas" -eq 0 ] || exit 1
echo "ok: o texto da execução, uma mensagem do erro padrão e textos partidos, num console"
