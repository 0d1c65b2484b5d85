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
# Refaz tudo ou nada: cada coisa é feita e conferida numa cópia da árvore,
# e só então vai para o lugar. Mostra depois o que mudou, em texto e em
# hexdump, para a revisão: cada byte que mudou tem de ser um que a mudança
# pretendia mudar. Depois dele, o comando de testes volta a passar.
#
#   scripts/refaz_esperado.sh   (pede prlimit, do util-linux, xxd, python3 e
#                                python3-yaml; para o diagrama, node, npm e dot)
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
esperado=tests/esperado
rascunho=$(mktemp -d)
trap 'rm -rf "$rascunho"' EXIT
nada() {
    echo "$*: nada foi refeito." >&2
    exit 1
}
# Com build/padrao já configurada, só a compilação (que configura de novo
# se um CMakeLists.txt mudou); senão, o comando que roda o programa.
if [ -f build/padrao/CMakeCache.txt ]; then
    cmake --build --preset executa >"$rascunho/compilacao" 2>&1
else
    cmake --workflow --preset executa >"$rascunho/compilacao" 2>&1
fi || { cat "$rascunho/compilacao" >&2; nada "o programa não compilou"; }
programa=$raiz/build/padrao/funcionario

# A cópia da árvore, onde tudo se refaz.
arvore=$rascunho/arvore
fontes() { git ls-files -z --cached --others --exclude-standard; }
fontes | (mkdir "$arvore" && xargs -0 cp --parents -t "$arvore")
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
[ "$(stat -c %s "$rascunho/iniciais/funcionario.dat")" -eq $((iniciais * registro)) ] ||
    nada "a execução cortada depois dos $iniciais registros da primeira listagem não deixou $((iniciais * registro)) bytes"
mv "$rascunho/iniciais/funcionario.dat" "$novo/cinco_registros.dat"

# As cópias nos documentos, feitas do tests/esperado/ novo, na árvore copiada.
copias=0
python3 "$arvore/tests/copias.py" --refaz "$arvore" >"$rascunho/documentos" || copias=$?
[ "$copias" -eq 0 ] || [ "$copias" -eq 3 ] || nada "as cópias nos documentos não se fizeram"

# O diagrama do registro, da descrição do formato (com node, npm e dot); não
# de novo quando nem ele nem o que o faz mudaram desde o último commit, que o
# teste formato.desenho conferiu.
desenho=(formato/funcionario.svg formato/funcionario.ksy formato/desenha.js formato/descricao.js
    scripts/desenha_formato.sh)
if git rev-parse --verify -q HEAD >/dev/null && git diff --quiet HEAD -- "${desenho[@]}" 2>/dev/null; then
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
refeitos=()
while IFS= read -r -d '' arquivo; do
    if ! cmp -s "$arquivo" "$arvore/$arquivo"; then
        cp "$arvore/$arquivo" "$arquivo"
        refeitos+=("$arquivo")
    fi
done < <(fontes)
if [ ${#refeitos[@]} -gt 0 ]; then
    echo "refeitos: ${refeitos[*]}; revise a diferença acima antes de gravar o commit."
else
    echo "tests/esperado/ e os documentos já são o que o programa faz: nada mudou."
fi
