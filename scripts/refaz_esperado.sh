#!/usr/bin/env bash
# Refaz, com o próprio programa, tudo o que é cópia do que ele faz, depois de
# uma mudança intencional na saída, no arquivo ou no registro (um nome, um
# registro a mais, um campo mais largo ou novo): em tests/esperado/, a saída
# inteira (saida.txt), o arquivo no fim (funcionario.dat) e o arquivo depois
# dos registros da primeira listagem (cinco_registros.dat, de uma execução
# cortada por um limite de tamanho logo depois deles); e as cópias nos
# documentos, as da tabela de tests/copias.py (a tabela do registro, da
# descrição do formato; o começo da saída, o primeiro registro em hexdump, o
# estado final e a listagem do leitor em Python); e o diagrama do registro,
# formato/funcionario.svg (scripts/desenha_formato.sh). Os tamanhos vêm da
# execução: o de um registro, o do arquivo final pelos registros da última
# listagem. A listagem do leitor em Python só entra se ela é a que o
# programa mostrou.
#
# Refaz tudo ou nada: antes de tudo confere que o módulo do registro e
# formato/funcionario.ksy dizem os mesmos campos; cada coisa é feita e
# conferida numa cópia da árvore, em build/ (no mesmo sistema de arquivos,
# para que pôr um arquivo no lugar seja um rename); confere que cada arquivo
# a mudar pode ser trocado; só então os põe no lugar, guardando os antigos
# até o último estar no lugar. Uma falha, SIGINT, SIGTERM ou SIGHUP em
# qualquer momento deixa a árvore como estava, e uma linha diz que nada foi
# mudado e por quê. Uma segunda atualização começada enquanto isso espera a
# primeira. Mostra depois o que mudou, em texto e em hexdump, para a revisão:
# cada byte que mudou tem de ser um que a mudança pretendia mudar. Depois
# dele, o comando de testes volta a passar.
#
#   scripts/refaz_esperado.sh   (pede prlimit, do util-linux, xxd, python3 e
#                                python3-yaml; para o diagrama, node, npm e dot)
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
esperado=tests/esperado
nada() {
    echo "$*: nada foi mudado." >&2
    exit 1
}
mkdir -p build
# Uma atualização de cada vez.
exec 9>build/.refaz_esperado.trava
if ! flock -n 9; then
    echo "outra atualização está em curso nesta árvore: esperando por ela" >&2
    flock 9
fi
rascunho=$(mktemp -d "$raiz/build/.refaz_esperado.XXXXXX")
trap 'rm -rf "$rascunho"' EXIT
trap 'nada "interrompida"' INT TERM HUP
# Um passo que falha sem mensagem própria (um disco cheio em build/, por
# exemplo) também termina dizendo que nada mudou.
trap 'nada "um passo falhou (linha $LINENO de $0)"' ERR
# O programa e tests/ajudantes/campos.cpp, que escreve a tabela dos campos
# do módulo do registro: com build/padrao já configurada, só a compilação
# (que configura de novo se um CMakeLists.txt mudou); senão, configurada
# antes como o comando que roda o programa a configura.
[ -f build/padrao/CMakeCache.txt ] || cmake --preset padrao >"$rascunho/compilacao" 2>&1 ||
    { cat "$rascunho/compilacao" >&2; nada "a compilação não se configurou"; }
cmake --build build/padrao --target executa campos >"$rascunho/compilacao" 2>&1 ||
    { cat "$rascunho/compilacao" >&2; nada "o programa não compilou"; }
programa=$raiz/build/padrao/funcionario
# O Python de fato, que a configuração dos testes achou (não um shim que o
# escolhe a cada chamada), ou o do PATH.
python=build/padrao/tests/interpretes/python3
[ -x "$python" ] || python=python3

# As duas descrições do registro escritas à mão dizem os mesmos campos? Se
# não, é uma delas que está errada, não o que vem delas.
"$python" tests/descricao.py formato/funcionario.ksy --confere build/padrao/tests/campos \
    >"$rascunho/campos" 2>&1 || {
    cat "$rascunho/campos" >&2
    nada "src/funcionario.h (campos) e formato/funcionario.ksy dizem registros diferentes"
}

# A cópia da árvore, onde tudo se refaz.
arvore=$rascunho/arvore
fontes() { git ls-files -z --cached --others --exclude-standard; }
fontes | (mkdir "$arvore" && xargs -0 cp --parents -t "$arvore")
# O que se grava na cópia depois daqui é o que pode ter mudado.
touch "$rascunho/copiada"
novo=$arvore/$esperado

(cd "$novo" && "$programa" >saida.txt) || nada "a execução falhou"
# Os registros da listagem $1 (contada de 1), pelos blocos que ela mostra
# até o título seguinte.
registros_listados() {
    awk -v qual="$1" '/arquivo\.\.\.$/ { dentro = /^Lendo funcionários do arquivo/ && ++n == qual }
                      dentro && /^Funcionario de código / { r++ } END { print r + 0 }' "$novo/saida.txt"
}
listagens=$(grep -c 'Lendo funcionários do arquivo\.\.\.' "$novo/saida.txt") || true
[ "$listagens" -ge 1 ] || nada "a saída não tem uma listagem"
finais=$(registros_listados "$listagens")
iniciais=$(registros_listados 1)
total=$(stat -c %s "$novo/funcionario.dat")
((finais > 0 && total % finais == 0)) ||
    nada "o arquivo final tem $total bytes, que não são os $finais registros da última listagem"
registro=$((total / finais))
mkdir "$rascunho/iniciais"
(cd "$rascunho/iniciais" && prlimit --fsize=$((iniciais * registro)) "$programa" >/dev/null 2>&1) || true
if [ "$(stat -c %s "$rascunho/iniciais/funcionario.dat")" -ne $((iniciais * registro)) ]; then
    # Um disco cheio também corta a execução: é ele que se diz, então.
    head -c $((iniciais * registro)) /dev/zero 2>/dev/null >"$rascunho/espaco" ||
        nada "o disco de build/ está cheio: não cabem os $((iniciais * registro)) bytes dos $iniciais registros da primeira listagem"
    nada "a execução cortada depois dos $iniciais registros da primeira listagem não deixou $((iniciais * registro)) bytes"
fi
mv "$rascunho/iniciais/funcionario.dat" "$novo/cinco_registros.dat"

# As cópias nos documentos, feitas do tests/esperado/ novo, na árvore copiada.
copias=0
"$python" "$arvore/tests/copias.py" --refaz "$arvore" >"$rascunho/documentos" || copias=$?
[ "$copias" -eq 0 ] || [ "$copias" -eq 3 ] || nada "as cópias nos documentos não se fizeram"

# O diagrama do registro, da descrição do formato (com node, npm e dot); não
# de novo quando ele já diz ter sido feito do que o faria agora (a chave de
# scripts/desenha_formato.sh).
if grep -q -F "<!-- desenhado de: $(bash scripts/desenha_formato.sh --chave) -->" formato/funcionario.svg; then
    :
elif command -v node >/dev/null && command -v dot >/dev/null; then
    PACOTES_DO_FORMATO=$raiz/build/npm bash "$arvore/scripts/desenha_formato.sh" >/dev/null ||
        nada "o diagrama formato/funcionario.svg não se fez"
else
    echo "sem node ou dot, formato/funcionario.svg fica como está (formato.desenho fica pulado)" >&2
fi

# Tudo feito: a diferença para a revisão, e o que mudou vai para o lugar.
diff -u "$esperado/saida.txt" "$novo/saida.txt" || true
for dados in funcionario.dat cinco_registros.dat; do
    diff -u --label "antes/$dados" --label "$esperado/$dados" \
        <(xxd -g 1 "$esperado/$dados") <(xxd -g 1 "$novo/$dados") || true
done
cat "$rascunho/documentos"
# O que mudou, e se cada um pode ser trocado (o arquivo e a pasta dele),
# antes de mexer em qualquer um.
refeitos=()
while IFS= read -r -d '' arquivo; do
    # Só os arquivos da árvore: não o que rodar na cópia deixou nela.
    [ -f "$arquivo" ] || continue
    if ! cmp -s "$arquivo" "$arvore/$arquivo"; then
        [ -w "$arquivo" ] && [ -w "$(dirname "$arquivo")" ] ||
            nada "$arquivo não pode ser trocado"
        refeitos+=("$arquivo")
    fi
done < <(cd "$arvore" && find . -type f -newer "$rascunho/copiada" -printf '%P\0')
if [ ${#refeitos[@]} -eq 0 ]; then
    echo "tests/esperado/ e os documentos já são o que o programa faz: nada mudou."
    exit 0
fi
# Os antigos, guardados por links no rascunho (a árvore não muda); então os
# novos vão para o lugar, um rename cada. Se algo falha ou chega um sinal no
# meio, os antigos voltam, e a árvore fica como estava.
antigos=$rascunho/antigos
postos=()
desfaz() {
    local arquivo novos=()
    trap '' INT TERM HUP
    trap - ERR
    for arquivo in "${postos[@]}"; do
        # Um rename que falhou (ou que o sinal impediu) deixou o antigo no
        # lugar: nada a desfazer nele.
        cmp -s "$antigos/$arquivo" "$arquivo" && continue
        mv -f -T "$antigos/$arquivo" "$arquivo" 2>/dev/null || novos+=("$arquivo")
    done
    if [ ${#novos[@]} -gt 0 ]; then
        # Os antigos ficam numa pasta só deles; o rascunho sai.
        local guardados
        guardados=$(mktemp -d "$raiz/build/antigos_do_refaz.XXXXXX")
        if mv -T "$antigos" "$guardados/antigos" 2>/dev/null; then
            guardados=$guardados/antigos
        else
            rmdir "$guardados" 2>/dev/null
            guardados=$antigos
            trap - EXIT
        fi
        echo "$1; estes ficaram novos, os antigos estão em $guardados: ${novos[*]}" >&2
        exit 1
    fi
    nada "$1"
}
for arquivo in "${refeitos[@]}"; do
    mkdir -p "$antigos/$(dirname "$arquivo")"
    ln "$arquivo" "$antigos/$arquivo" 2>/dev/null || cp -p "$arquivo" "$antigos/$arquivo" ||
        nada "$arquivo não pôde ser guardado"
done
trap 'desfaz "interrompida"' INT TERM HUP
trap 'desfaz "um passo falhou (linha $LINENO de $0)"' ERR
for arquivo in "${refeitos[@]}"; do
    # Na lista antes do rename: um sinal que chega durante ele o desfaz
    # também.
    postos+=("$arquivo")
    mv -f -T "$arvore/$arquivo" "$arquivo" 2>"$rascunho/erro" ||
        desfaz "$arquivo não pôde ser posto no lugar ($(cat "$rascunho/erro"))"
done
trap - INT TERM HUP ERR
echo "refeitos: ${refeitos[*]}; revise a diferença acima antes de gravar o commit."
