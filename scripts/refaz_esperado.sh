#!/usr/bin/env bash
# Refaz, com o próprio programa, tudo o que é cópia do que ele faz, depois de
# uma mudança intencional na saída ou no arquivo (um nome, um salário, um
# registro): em tests/esperado/, a saída inteira (saida.txt), o arquivo no
# fim (funcionario.dat) e o arquivo depois dos cinco primeiros registros
# (cinco_registros.dat, de uma execução cortada por um limite de 440 bytes);
# e as cópias da execução nos documentos, as da tabela de tests/copias.py
# (o começo da saída no README, o primeiro registro em hexdump e a listagem
# do leitor em Python em formato/README.md). Mostra depois o que mudou, em
# texto e em hexdump, para a revisão: cada byte que mudou tem de ser um que a
# mudança pretendia mudar. Depois dele, o comando de testes volta a passar.
#
#   scripts/refaz_esperado.sh      (pede prlimit, do util-linux, xxd e python3)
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
# As cópias nos documentos, feitas do tests/esperado/ novo.
copias=0
python3 tests/copias.py --refaz . || copias=$?
case $copias in
0) ;;
3) mudou=sim ;;  # algum documento mudou
*) exit 1 ;;
esac
if [ -n "$mudou" ]; then
    echo "tests/esperado/ e as cópias nos documentos refeitos; revise a diferença acima antes de gravar o commit."
else
    echo "tests/esperado/ e os documentos já são o que o programa faz: nada mudou."
fi
