#!/usr/bin/env bash
# Refaz tests/esperado/ com o próprio programa, depois de uma mudança
# intencional na saída ou no arquivo: a saída inteira (saida.txt), o arquivo
# no fim (funcionario.dat) e o arquivo depois dos cinco primeiros registros
# (cinco_registros.dat, de uma execução cortada por um limite de 440 bytes).
# Mostra depois o que mudou, em texto e em hexdump, para a revisão: cada byte
# que mudou tem de ser um que a mudança pretendia mudar.
#
#   scripts/refaz_esperado.sh            (pede prlimit, do util-linux, e xxd)
set -euo pipefail
cd "$(dirname "$0")/.."
esperado=tests/esperado
cmake --workflow --preset executa >/dev/null
rascunho=$(mktemp -d)
trap 'rm -rf "$rascunho"' EXIT
cp -r "$esperado" "$rascunho/antes"

(cd "$rascunho" && "$OLDPWD/build/padrao/funcionario" >saida.txt) ||
    { echo "a execução falhou: nada foi refeito" >&2; exit 1; }
mkdir "$rascunho/cinco"
(cd "$rascunho/cinco" && prlimit --fsize=440 "$OLDPWD/build/padrao/funcionario" >/dev/null) || true
[ "$(stat -c %s "$rascunho/cinco/funcionario.dat")" -eq 440 ] ||
    { echo "a execução cortada não deixou 440 bytes: nada foi refeito" >&2; exit 1; }
cp "$rascunho/saida.txt" "$rascunho/funcionario.dat" "$esperado/"
cp "$rascunho/cinco/funcionario.dat" "$esperado/cinco_registros.dat"

mudou=
diff -u "$rascunho/antes/saida.txt" "$esperado/saida.txt" || mudou=sim
for dados in funcionario.dat cinco_registros.dat; do
    diff -u --label "antes/$dados" --label "$esperado/$dados" \
        <(xxd -g 1 "$rascunho/antes/$dados") <(xxd -g 1 "$esperado/$dados") || mudou=sim
done
if [ -n "$mudou" ]; then
    echo "tests/esperado/ refeito; revise a diferença acima antes de gravar o commit."
else
    echo "tests/esperado/ já é o que o programa faz: nada mudou."
fi
