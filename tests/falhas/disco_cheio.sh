#!/usr/bin/env bash
# Um sistema de arquivos cheio de verdade: um tmpfs pequeno, montado num
# espaço de montagens só deste caso e enchido antes da execução. No Windows,
# quem cria e esvazia o arquivo é o servidor do Wine: o caso sobe o seu, num
# prefixo do Wine só dele (o registro copiado e o drive_c do prefixo comum),
# que vê a mesma montagem que a execução.
#
# Uso: disco_cheio.sh PROGRAMA DIRETORIO_ESPERADO
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
num_espaco_de_montagens "$0" "$@"
caso_de_falha "$@"

# O prefixo deste caso, ao lado do comum (o WINEPREFIX dado, ou o do
# emulador): um servidor novo, que termina com o caso.
prefixo_do_wine_so_do_caso() {
    local comum=${WINEPREFIX:-$(cd "$(dirname "${emulador[0]}")/.." && pwd)/build/wine} i
    # Numa compilação nova, o emulador cria o prefixo comum na primeira
    # execução, que pode ser esta, e o servidor dele grava o registro no
    # disco só depois de um tempo (até 30 s): espera-se por ele. Essa
    # execução só prepara o Wine: um prazo folgado, e o que falta se vê abaixo.
    mkdir "$trabalho/primeira"
    (cd "$trabalho/primeira" && timeout 120 "${emulador[@]}" "$programa" >/dev/null 2>&1)
    for ((i = 0; i < 90; i++)); do
        [ -f "$comum/system.reg" ] && [ -f "$comum/user.reg" ] && break
        sleep 1
    done
    [ -d "$comum/drive_c" ] && [ -f "$comum/system.reg" ] || pula "sem o prefixo do Wine em $comum, com o registro, em 90 s"
    export WINEPREFIX=$trabalho/wine
    mkdir "$WINEPREFIX"
    # Com a data da última atualização do comum: sem ela, o wineboot do
    # servidor novo reescreveria as DLLs do drive_c partilhado, debaixo das
    # execuções dos outros casos.
    cp -a "$comum"/*.reg "$comum/.update-timestamp" "$comum/dosdevices" "$WINEPREFIX/"
    ln -s "$comum/drive_c" "$WINEPREFIX/drive_c"
    trap '{ kill $(jobs -p) || true; } 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$trabalho"' EXIT
}
if no_windows; then
    prefixo_do_wine_so_do_caso
fi

monta() {
    limpa
    mount -t tmpfs -o "$1" tmpfs "$execucao" 2>/dev/null || pula "não se pode montar um tmpfs aqui"
    # Uma linha que falha sai antes de desmonta: a pasta de trabalho só se
    # apaga desmontada.
    trap '{ kill $(jobs -p) || true; } 2>/dev/null; umount "$execucao" 2>/dev/null' EXIT
}
# Enche o que sobra: de espaço, com um arquivo até não caber mais; de
# inodes, com arquivos vazios.
enche_espaco() { cat /dev/zero >"$execucao/enche" 2>/dev/null; }
enche_inodes() {
    local i
    for ((i = 0; i < 64; i++)); do : 2>/dev/null >"$execucao/vazio.$i" || break; done
}
desmonta() { umount "$execucao"; }

# A gravação dos registros falha, e o arquivo fica sem nenhum; sem a saída
# padrão (no Windows, pelo lançador), a mensagem vai para o erro padrão. Sob
# o Wine, esvaziar o arquivo novo (_chsize_s) num disco cheio já falha (o
# Wine escreve um byte para isso), e a execução pode parar antes, na
# abertura.
sem_espaco() {
    local mensagens=("Erro ao gravar arquivo") m certa=
    ! no_windows || mensagens+=("Erro ao abrir arquivo")
    monta size=4k
    enche_espaco
    roda
    confere_status 1
    confere_desfecho
    for m in "${mensagens[@]}"; do [ "$mensagem" != "$m" ] || certa=1; done
    [ -n "$certa" ] || reprova "mensagem \"$mensagem\""
    [ ! -s "$execucao/funcionario.dat" ] || reprova "há dados num disco sem espaço"
    rm -f "$execucao/funcionario.dat"
    if no_windows; then
        roda_pelo_lancador sem_saida
    else
        roda_sem_saida
    fi
    confere_status 1
    certa=
    for m in "${mensagens[@]}"; do ! tem_texto "$erros" "$m"$'\n' || certa=1; done
    [ -n "$certa" ] || reprova "erro padrão (sem a saída): $(cat "$erros")"
    desmonta
}

# O espaço dos dados antigos, liberado ao esvaziar, recebe os registros, e a
# execução vai até o fim.
com_dados_antigos() {
    monta size=8k
    poe_antigo
    head -c 4096 /dev/zero >>"$execucao/funcionario.dat"
    cp "$execucao/funcionario.dat" "$trabalho/antigo"
    enche_espaco
    roda
    confere_completa
    desmonta
}

# O arquivo não pode ser criado.
sem_inodes() {
    monta size=64k,nr_inodes=4
    enche_inodes
    roda
    confere_falha "Erro ao abrir arquivo"
    [ ! -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat foi criado"
    desmonta
}

verifica "disco sem espaço, com a saída e sem ela" sem_espaco
verifica "disco cheio, com o espaço de dados antigos" com_dados_antigos
verifica "disco sem inodes" sem_inodes
fim_do_caso
