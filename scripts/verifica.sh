#!/usr/bin/env bash
# Tudo o que o CI confere, sem root e sem mudar nada no sistema, parte por
# parte, e no fim um resumo: cada parte, quanto levou e, de cada
# configuração, os testes e as linhas de teste que ficaram pulados e por quê.
#
#   scripts/verifica.sh                 todas as partes
#   scripts/verifica.sh PARTE...        só estas
#   scripts/verifica.sh --sem PARTE...  todas menos estas
#
# As partes, nesta ordem: testes (o comando de testes do README), instalacao
# (num prefixo com um espaço, logo depois do que o comando que roda o
# programa compila, e desfeita pelo alvo desinstala), pacote (o
# .deb: lintian, desempacotado e rodado), gcc, clang, posix-generico (o
# caminho do macOS e dos BSD, no Linux), x86-32, s390x,
# windows-32, windows-64 (cada plataforma, sob emulador quando é preciso), zip
# (o do Windows, sob o Wine), sanitizadores, analise, fuzz, bench e mudancas
# (as mudanças de um aprendiz no registro e na execução, cada uma numa
# cópia da árvore, refeita por scripts/refaz_esperado.sh e testada). Antes de
# começar, confere que tudo de scripts/pacotes.txt está instalado; o .ci/run
# o instala.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

todas=(testes instalacao pacote gcc clang posix-generico x86-32 s390x windows-32 windows-64 zip sanitizadores analise
    fuzz bench mudancas)
partes=("${todas[@]}")
if [ "${1:-}" = --sem ]; then
    shift
    [ $# -gt 0 ] || { echo "uso: scripts/verifica.sh --sem PARTE... (partes: ${todas[*]})" >&2; exit 2; }
    partes=()
    for parte in "${todas[@]}"; do
        [[ " $* " == *" $parte "* ]] || partes+=("$parte")
    done
elif [ $# -gt 0 ]; then
    partes=("$@")
fi
for parte in "${partes[@]}"; do
    [[ " ${todas[*]} " == *" $parte "* ]] || { echo "parte desconhecida: $parte (partes: ${todas[*]})" >&2; exit 2; }
done

# Cada comando, caminho e arquivo de um compilador da lista de pacotes, com
# o pacote que o traz.
faltam=0
while read -r pacote usos; do
    for uso in $usos; do
        case $uso in
        /*) [ -e "$uso" ] && continue ;;
        *:*) [ -e "$("${uso%%:*}" -print-file-name="${uso#*:}")" ] && continue ;;
        *) command -v "$uso" >/dev/null && continue ;;
        esac
        echo "falta $uso: instale o pacote $pacote (scripts/pacotes.txt)" >&2
        faltam=1
    done
done < <(grep -v -E '^(#|$)' scripts/pacotes.txt | sed 's/^?//')
[ "$faltam" -eq 0 ] || exit 1

etapa() { printf '\n===== %s\n' "$*"; }
# O que o git vê fora de build/, para conferir que nada novo aparece.
arvore() { git status --porcelain --ignored | grep -v '^!! build/$' | sort || true; }
arvore_antes=$(arvore)
rascunho=$(mktemp -d)
resumo=()
detalhe=
# O resumo sai no fim, também quando uma parte falha e o script para nela:
# com a parte que falhou, depois das que passaram.
parte_atual=
termina() {
    local codigo=$?
    [ -z "$parte_atual" ] || resumo+=("$parte_atual: FALHOU em $((SECONDS - inicio)) s (código $codigo)")
    etapa "resumo"
    printf '%s\n' "${resumo[@]}"
    rm -rf "$rascunho"
}
trap termina EXIT

# Quantos testes uma compilação rodou, e os que ficaram pulados, com o motivo
# que cada um deu; dos casos de falha que rodaram, as linhas puladas. Do
# relatório JUnit que o ctest escreve (outputJUnitFile, em CMakePresets.json).
pulados() {
    python3 - "$1/junit.xml" <<'PY'
import collections, sys
import xml.etree.ElementTree as ET
testes = ET.parse(sys.argv[1]).getroot().iter("testcase")
por_motivo = collections.defaultdict(list)
total = inteiros = 0
for teste in sorted(testes, key=lambda t: t.get("name")):
    total += 1
    nome = teste.get("name")
    inteiro = teste.find("skipped") is not None
    inteiros += inteiro
    for linha in (teste.findtext("system-out") or "").splitlines():
        if inteiro and linha.startswith("pulado: "):
            por_motivo[linha[len("pulado: "):]].append(nome)
        elif linha.startswith("pulado ("):
            titulo, motivo = linha[len("pulado ("):].split("): ", 1)
            por_motivo[motivo].append(f"{nome} ({titulo})")
print(f"{total} testes, {inteiros} {'pulado' if inteiros == 1 else 'pulados'}")
for motivo, nomes in por_motivo.items():
    print(f"    pulado, {motivo}: {', '.join(nomes)}")
PY
}

# Os pacotes do npm, uma vez só: se o registro não responde, as configurações
# seguintes usam só o cache do npm e pulam o teste em segundos, sem tentar de
# novo.
npm_uma_vez() {
    if ! bash tests/pacotes_do_formato.sh formato build/npm; then
        export npm_config_offline=true
        resumo+=("npm: o registro não instalou os pacotes do formato; formato.kaitai fica pulado")
    fi
}

configuracao() {
    local preset=$1 compilacao=build/$1 sujos
    [ "$1" = testes ] && compilacao=build/padrao
    cmake --workflow --preset "$preset"
    detalhe=$(pulados "$compilacao")
    # A árvore de fontes fica como estava: nada novo fora de build/.
    sujos=$(comm -13 <(printf '%s\n' "$arvore_antes") <(arvore) || true)
    [ -z "$sujos" ] || { printf 'a configuração %s deixou na árvore:\n%s\n' "$preset" "$sujos" >&2; return 1; }
}

pacote() {
    # O cpack não compila nada: o que só o pacote leva (changelog.gz) pode
    # faltar depois do comando que só roda o programa.
    cmake --build build/padrao
    (cd build/padrao && cpack)
    local deb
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
}

# Uma compilação nova que só roda o programa, como o comando do README, e a
# instalação num prefixo: o programa, a página que aponta para os documentos
# deste prefixo, os documentos e a licença, e nada que só o .deb leva.
instalacao() {
    local compilacao=$rascunho/so_executa prefixo="$rascunho/prefixo com espaço"
    cmake -S . -B "$compilacao" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$compilacao" --target executa >/dev/null
    cmake --install "$compilacao" --prefix "$prefixo"
    local arquivo
    for arquivo in bin/funcionario share/man/man1/funcionario.1.gz share/doc/funcionario/README.md \
        share/doc/funcionario/CHANGELOG.md share/doc/funcionario/LICENSE share/doc/funcionario/formato/README.md; do
        test -f "$prefixo/$arquivo" || { echo "a instalação não tem $arquivo" >&2; return 1; }
    done
    if find "$prefixo" -path '*lintian*' -o -name copyright -o -name changelog.gz | grep .; then
        echo "a instalação num prefixo leva arquivos só do .deb" >&2
        return 1
    fi
    zcat "$prefixo/share/man/man1/funcionario.1.gz" | grep -q -F "$prefixo/share/doc/funcionario/formato/README.md" ||
        { echo "a página de manual não aponta para os documentos do prefixo" >&2; return 1; }
    bash tests/links.sh "$prefixo/share/doc/funcionario"
    # A linha de desinstalação do README.
    cmake --build "$compilacao" --target desinstala >/dev/null
    [ -z "$(find "$prefixo" -type f)" ] || { echo "o alvo desinstala não desfez a instalação" >&2; return 1; }
    [ -z "$(find "$prefixo" -mindepth 1)" ] ||
        { echo "ficaram pastas vazias no prefixo: $(find "$prefixo" -mindepth 1)" >&2; return 1; }
    echo "instalação num prefixo conferida e desfeita"
}

zip() {
    (cd build/windows-64 && cpack)
    local zip exe pasta
    zip=$(realpath build/windows-64/funcionario-*-windows-x86_64.zip)
    mkdir "$rascunho/zip"
    (cd "$rascunho/zip" && cmake -E tar xf "$zip")
    exe=$(find "$rascunho/zip" -name funcionario.exe)
    pasta=$(dirname "$exe")
    test -f "$pasta/LICENSE"
    test -f "$pasta/CHANGELOG.md"
    bash tests/links.sh "$pasta"
    (cd "$pasta" && "$raiz/scripts/wine.sh" funcionario.exe >saida)
    sed 's/$/\r/' tests/esperado/saida.txt | head -c -1 | cmp - "$pasta/saida"
    cmp "$pasta/funcionario.dat" tests/esperado/funcionario.dat
    echo "zip desempacotado e rodado: saída e arquivo exatos"
}

# Uma cópia da árvore de fontes (o que o git tem e o que ainda não tem), com
# a mudança $1 de scripts/muda_o_registro.py, em $copia; os pacotes do npm
# já instalados vão junto, para o registro do npm não ser consultado de
# novo. Sai com 3, sem cópia, quando o registro não tem o que a mudança
# pede; o motivo fica em $motivo.
copia_com() {
    copia=$rascunho/$1
    mkdir -p "$copia/build"
    git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copia"
    [ ! -d build/npm ] || cp -r build/npm "$copia/build/"
    local codigo=0
    motivo=$(python3 scripts/muda_o_registro.py "$1" "$copia") || codigo=$?
    echo "$motivo"
    [ "$codigo" -eq 0 ] || return "$codigo"
    (cd "$copia" && clang-format -i src/*.h src/*.cpp tests/*.cpp && git init -q && git add -A &&
        git -c user.name=mudanca -c user.email=mudanca@localhost commit -q -m "$1")
}

# O desfazer do refaz, na cópia $1 já refeita e compilada, de volta ao
# commit da mudança: um mv que falha na primeira troca de um arquivo (nada
# mudou) e na segunda (a primeira volta), um comando com esse nome primeiro
# no PATH. Nos dois, "nada foi mudado", a árvore como estava e nenhum
# rascunho em build/.
desfazer_do_refaz() {
    local copia=$1 vez falso=$rascunho/mv_que_falha
    mkdir -p "$falso"
    cat >"$falso/mv" <<'MV'
#!/usr/bin/env bash
# Falha na troca número FALHA_NA de um arquivo da árvore refeita.
if [ "${1:-}" = -f ] && [ "${2:-}" = -T ] && [[ ${3:-} == */arvore/* ]]; then
    vezes=$(($(cat "$CONTAGEM" 2>/dev/null || echo 0) + 1))
    echo "$vezes" >"$CONTAGEM"
    [ "$vezes" -ne "$FALHA_NA" ] || { echo "mv: falha de teste" >&2; exit 1; }
fi
exec /bin/mv "$@"
MV
    chmod +x "$falso/mv"
    for vez in 1 2; do
        (cd "$copia" && git checkout -q -- . && rm -f "$falso/contagem" &&
            ! PATH="$falso:$PATH" CONTAGEM="$falso/contagem" FALHA_NA=$vez scripts/refaz_esperado.sh \
                >saida_do_desfazer 2>&1) ||
            { echo "desfazer: o refaz com o mv que falha na troca $vez passou" >&2; return 1; }
        grep -q "nada foi mudado" "$copia/saida_do_desfazer" && ! grep -q "ficaram novos" "$copia/saida_do_desfazer" ||
            { cat "$copia/saida_do_desfazer"; echo "desfazer: o refaz não disse que nada foi mudado" >&2; return 1; }
        [ -z "$(cd "$copia" && git status --porcelain --untracked-files=no)" ] ||
            { (cd "$copia" && git status --short); echo "desfazer: a árvore mudou" >&2; return 1; }
        [ -z "$(find "$copia/build" -maxdepth 1 -name '.refaz_esperado.*' -type d -o -maxdepth 1 -name 'antigos_do_refaz.*')" ] ||
            { echo "desfazer: ficou um rascunho em build/" >&2; return 1; }
        echo "refaz com um mv que falha na troca $vez: nada foi mudado, e nada ficou em build/"
    done
}

# Cada mudança de "Mudar o registro" (CONTRIBUTING.md), descrita pelo que
# faz ao registro como ele está (scripts/muda_o_registro.py): editados só os
# arquivos que ela diz, um refaz deixa verdes o comando de testes, uma
# compilação do gcc com avisos como erros e a rodada curta do bench, e os
# documentos dizem o registro novo. As partes lentas (a análise estática, o
# pacote, o fuzz curto e a compilação do clang) rodam uma vez, na mudança
# que mexe em mais código, o campo de texto novo: as outras só mudam
# larguras e tipos que a análise já vê na árvore de hoje. Uma mudança que o
# registro não permite fica de fora, e o resumo diz qual e por quê. E um
# refaz com o leitor em Python ou a descrição esquecidos recusa, sem mudar
# nada.
mudancas() {
    local mudanca parte_da_mudanca codigo
    local partes_de_cada=("refaz|scripts/refaz_esperado.sh" "testes|cmake --workflow --preset testes"
        "gcc|scripts/verifica.sh gcc" "bench|bench/roda.sh --breve")
    local partes_uma_vez=("fuzz|scripts/fuzz.sh 5" "verifica|scripts/verifica.sh pacote clang analise")
    local de_fora=()
    # O primeiro campo de texto e o tamanho do registro de hoje, para
    # conferir os documentos depois de alarga_texto.
    local registro texto inicio_do_texto largura_do_texto tamanho_de_hoje
    registro=$(python3 scripts/muda_o_registro.py --descreve .)
    read -r texto inicio_do_texto largura_do_texto _ < <(awk '$4 == "char"' <<<"$registro")
    tamanho_de_hoje=$(awk '{ fim = $2 + $3 } END { print fim }' <<<"$registro")
    for mudanca in alarga_texto texto_novo natural_novo tira_texto troca_real inteiro_largo renomeia move_real \
        outro_funcionario; do
        codigo=0
        copia_com "$mudanca" || codigo=$?
        if [ "$codigo" -eq 3 ]; then
            de_fora+=("$motivo")
            continue
        fi
        [ "$codigo" -eq 0 ] || { echo "mudança $mudanca: não se aplicou" >&2; return 1; }
        local partes=("${partes_de_cada[@]}")
        [ "$mudanca" != texto_novo ] || partes+=("${partes_uma_vez[@]}")
        for parte_da_mudanca in "${partes[@]}"; do
            # shellcheck disable=SC2086 # o comando vai em palavras
            (cd "$copia" && ${parte_da_mudanca#*|} >"saida_de_${parte_da_mudanca%%|*}" 2>&1) || {
                tail -n 40 "$copia/saida_de_${parte_da_mudanca%%|*}"
                echo "mudança $mudanca: ${parte_da_mudanca#*|} não ficou verde" >&2
                return 1
            }
        done
        if [ "$mudanca" = texto_novo ]; then
            echo "mudança $mudanca: refeita, e verdes o comando de testes, o gcc com avisos como erros, o bench," \
                "o fuzz, o pacote, o clang com avisos como erros e a análise"
        else
            echo "mudança $mudanca: refeita, e verdes o comando de testes, o gcc com avisos como erros e o bench"
        fi
    done
    if [ -n "$texto" ] && [ -d "$rascunho/alarga_texto" ]; then
        copia=$rascunho/alarga_texto
        local linha="| $inicio_do_texto | $((largura_do_texto + 10)) | \`$texto\` |"
        grep -q -F "$linha" "$copia/README.md" && grep -q -F "$linha" "$copia/formato/README.md" ||
            { echo "alarga_texto: a tabela do registro nos documentos não diz $linha" >&2; return 1; }
        ! grep -n -w "$tamanho_de_hoje" "$copia/README.md" "$copia/formato/README.md" ||
            { echo "alarga_texto: os documentos ainda dizem $tamanho_de_hoje, o tamanho de antes" >&2; return 1; }
        # Um arquivo esquecido: o refaz recusa, nomeando o que está errado (e
        # não o que está certo), sem mudar a árvore.
        local esquecida nomeado nao_nomeado
        for esquecida in "alarga_texto_sem_leitor|formato/lista.py não lê|formato/funcionario.ksy dizem registros diferentes" \
            "alarga_texto_sem_ksy|formato/funcionario.ksy dizem registros diferentes|formato/lista.py não lê"; do
            IFS='|' read -r mudanca nomeado nao_nomeado <<<"$esquecida"
            copia_com "$mudanca"
            if (cd "$copia" && scripts/refaz_esperado.sh >saida_do_refaz 2>&1); then
                echo "$mudanca: o refaz passou" >&2
                return 1
            fi
            grep -q -F "$nomeado" "$copia/saida_do_refaz" && ! grep -q -F "$nao_nomeado" "$copia/saida_do_refaz" ||
                { cat "$copia/saida_do_refaz"; echo "$mudanca: o refaz não disse \"$nomeado\"" >&2; return 1; }
            [ -z "$(cd "$copia" && git status --porcelain | grep -v saida_do_refaz)" ] ||
                { echo "$mudanca: o refaz que recusou mudou a árvore" >&2; return 1; }
            echo "mudança $mudanca: recusada pelo refaz, árvore intacta"
        done
        desfazer_do_refaz "$rascunho/alarga_texto"
    fi
    [ ${#de_fora[@]} -eq 0 ] || detalhe="de fora: $(IFS=';'; echo "${de_fora[*]}")"
}

for parte in "${partes[@]}"; do
    etapa "$parte"
    inicio=$SECONDS
    parte_atual=$parte
    case $parte in
    testes | gcc | clang | posix-generico | x86-32 | s390x | windows-32 | windows-64 | sanitizadores)
        [ -n "${npm_config_offline+x}" ] || [ "${npm_tentado:-}" ] || { npm_tentado=1; npm_uma_vez; }
        configuracao "$parte"
        ;;
    pacote)
        [ -f build/padrao/CMakeCache.txt ] || cmake --workflow --preset testes
        pacote
        ;;
    zip)
        [ -f build/windows-64/CMakeCache.txt ] || cmake --workflow --preset windows-64
        zip
        ;;
    instalacao) instalacao ;;
    analise) scripts/analise.sh ;;
    fuzz) scripts/fuzz.sh 60 ;;
    bench) bench/roda.sh --breve ;;
    mudancas) mudancas ;;
    esac
    resumo+=("$parte: ok em $((SECONDS - inicio)) s${detalhe:+; $detalhe}")
    detalhe=
    parte_atual=
done
