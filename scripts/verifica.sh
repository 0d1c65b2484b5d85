#!/usr/bin/env bash
# Tudo o que o CI confere, sem root e sem mudar nada no sistema: o comando de
# testes do README, o pacote Debian (lintian, desempacotado e rodado), cada
# plataforma (g++ e clang++, 32 bits, s390x, Windows 32 e 64 sob Wine), o zip
# do Windows, os sanitizadores, a análise estática, o fuzzing e os
# benchmarks. O .ci/run instala o que falta e o chama; numa máquina de
# desenvolvimento, os pacotes estão em CONTRIBUTING.md.
#
#   scripts/verifica.sh
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

etapa() { printf '\n===== %s\n' "$*"; }
rascunho=$(mktemp -d)
trap 'rm -rf "$rascunho"' EXIT

etapa "testes (comando do README)"
cmake --workflow --preset testes

etapa "pacote Debian: lintian, e desempacotado e rodado de um diretório vazio"
(cd build/padrao && cpack)
deb=$(ls build/padrao/funcionario_*.deb)
lintian --fail-on error,warning "$deb"
dpkg-deb -x "$deb" "$rascunho/deb"
mkdir "$rascunho/vazio"
(cd "$rascunho/vazio" && "$rascunho/deb/usr/bin/funcionario" >saida)
cmp "$rascunho/vazio/saida" tests/esperado/saida.txt
cmp "$rascunho/vazio/funcionario.dat" tests/esperado/funcionario.dat
bash tests/links.sh "$rascunho/deb/usr/share/doc/funcionario"
man --warnings -l "$rascunho/deb/usr/share/man/man1/funcionario.1.gz" >/dev/null
echo "pacote conferido: lintian sem erro nem aviso; saída e arquivo exatos"

for configuracao in gcc clang x86-32 s390x windows-32 windows-64; do
    etapa "testes: $configuracao"
    cmake --workflow --preset "$configuracao"
done

etapa "zip para Windows: desempacotado e rodado sob o Wine"
(cd build/windows-64 && cpack)
zip=$(realpath build/windows-64/funcionario-*-windows-x86_64.zip)
mkdir "$rascunho/zip"
(cd "$rascunho/zip" && cmake -E tar xf "$zip")
exe=$(find "$rascunho/zip" -name funcionario.exe)
pasta=$(dirname "$exe")
test -f "$pasta/LICENSE"
bash tests/links.sh "$pasta"
(cd "$pasta" && "$raiz/scripts/wine.sh" funcionario.exe >saida)
sed 's/$/\r/' tests/esperado/saida.txt | head -c -1 | cmp - "$pasta/saida"
cmp "$pasta/funcionario.dat" tests/esperado/funcionario.dat
echo "zip desempacotado e rodado: saída e arquivo exatos"

etapa "testes: sanitizadores"
cmake --workflow --preset sanitizadores

etapa "análise estática"
scripts/analise.sh

etapa "fuzzing"
scripts/fuzz.sh 60

etapa "benchmarks (breve)"
bench/roda.sh --breve
