#!/usr/bin/env bash
# Na execução do Windows, só um arquivo em disco guarda os registros: um
# link do Linux para um dispositivo, um soquete ou um dispositivo de bloco
# sob o nome é recusado na abertura, sem nada escrito e sem esperar; um
# link para um nome que não existe não cria nada no alvo.
#
# Uso: dispositivos.sh PROVADO EMULADOR LANCADOR DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_do_windows "$@"

confere_recusado() {
    confere_status 1
    tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
}

dispositivo() {
    limpa
    ln -s "$1" "$execucao/funcionario.dat"
    roda
    confere_recusado
}

soquete() {
    limpa
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
        "$execucao/funcionario.dat" 2>/dev/null || pula "sem python3 ou sem soquetes"
    roda
    confere_recusado
}

# Um dispositivo de bloco de 64 KB, sobre um arquivo de rascunho.
bloco() {
    limpa
    head -c 65536 /dev/urandom >"$trabalho/bloco"
    cp "$trabalho/bloco" "$trabalho/bloco.antes"
    local loop
    loop=$(losetup -f --show "$trabalho/bloco" 2>/dev/null) ||
        pula "losetup não pode criar um dispositivo aqui"
    ln -s "$loop" "$execucao/funcionario.dat"
    roda
    losetup -d "$loop"
    cmp -s "$trabalho/bloco" "$trabalho/bloco.antes" || reprova "o dispositivo de bloco mudou"
    confere_recusado
}

# O Wine não mostra um link do Linux como ponto de nova análise (o que
# e_link procura, no Windows) e esconde um link quebrado: a execução olha o
# nome de novo, como um nome que muda, e é recusada depois das dez vezes.
link_quebrado() {
    limpa
    ln -s "$trabalho/alvo_que_nao_existe" "$execucao/funcionario.dat"
    roda
    confere_recusado
    [ ! -e "$trabalho/alvo_que_nao_existe" ] || reprova "o alvo do link foi criado"
    [ -L "$execucao/funcionario.dat" ] || reprova "o link foi trocado"
}

for destino in /dev/null /dev/zero /dev/full; do
    verifica "link para $destino" dispositivo "$destino"
done
for linha in "FIFO travado" "FIFO com um leitor esperando" "FIFO com um escritor esperando"; do
    verifica "$linha" pula "o Windows não tem FIFOs sob um nome no disco, e sob o Wine olhar um FIFO do Linux (CreateFileA) já o abre"
done
verifica "soquete" soquete
verifica "link para um nome que não existe" link_quebrado
verifica "dispositivo de bloco" bloco
fim_do_caso
