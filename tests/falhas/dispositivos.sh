#!/usr/bin/env bash
# Só um arquivo comum guarda os registros e os devolve: um dispositivo, um
# FIFO ou um soquete é recusado na abertura, sem nada escrito e sem esperar.
# No Windows, um link do Linux para um dispositivo, um soquete ou um
# dispositivo de bloco sob o nome.
#
# Uso: dispositivos.sh PROGRAMA DIRETORIO_ESPERADO
# também no Windows
set -u
# shellcheck source=../lib/windows.sh
source "$(dirname "$0")/../lib/windows.sh"
caso_de_falha "$@"

confere_recusado() {
    confere_status 1
    tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
}

# Um link para o dispositivo $1.
dispositivo() {
    limpa
    ln -s "$1" "$execucao/funcionario.dat"
    roda
    confere_recusado
}

# Um FIFO guarda o que recebe enquanto alguém o tem aberto; travado aqui, ele
# faria esperar uma execução que não o recusasse logo.
fifo_travado() {
    precisa flock
    limpa
    mkfifo "$execucao/funcionario.dat"
    exec 8<>"$execucao/funcionario.dat"
    flock -x 8
    roda
    read -r -t 0.1 -N 1 -u 8 && reprova "o programa escreveu no FIFO"
    exec 8<&-
    confere_recusado
}

# Quem espera o FIFO do outro lado continua esperando: o programa não o
# abriu. O leitor lê depois o que se escreve; a linha do escritor fica para
# quem abrir depois.
fifo_com_leitor() {
    limpa
    mkfifo "$execucao/funcionario.dat"
    cat "$execucao/funcionario.dat" >"$trabalho/lido" 2>/dev/null &
    local leitor=$!
    roda
    sleep 0.1
    kill -0 "$leitor" 2>/dev/null || reprova "o leitor do FIFO parou de esperar"
    echo "linha de depois" >"$execucao/funcionario.dat"
    wait "$leitor"
    tem_texto "$trabalho/lido" $'linha de depois\n' || reprova "o leitor leu: $(cat "$trabalho/lido")"
    confere_recusado
}
fifo_com_escritor() {
    limpa
    mkfifo "$execucao/funcionario.dat"
    (echo "linha de antes" >"$execucao/funcionario.dat") >/dev/null 2>&1 &
    local escritor=$!
    roda
    sleep 0.1
    kill -0 "$escritor" 2>/dev/null || reprova "o escritor do FIFO parou de esperar"
    tem_texto <(cat "$execucao/funcionario.dat") $'linha de antes\n' || reprova "a linha do escritor se perdeu"
    wait "$escritor" || reprova "o escritor falhou"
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

# Um link para um nome que não existe: o arquivo é criado só com
# exclusividade (O_EXCL), que não segue o link; nada é criado no alvo. A
# recusa vem na primeira volta, sem os recomeços de um nome que muda: o nome
# é aberto uma vez para olhar e uma para criar (no caminho posix-generico,
# olhado com stat, e aberto só para criar). O Wine não mostra um link do
# Linux como ponto de nova análise (o que e_link procura, no Windows) e
# esconde um link quebrado: ali a execução olha o nome de novo, como um nome
# que muda, e é recusada depois das dez vezes.
link_quebrado() {
    limpa
    ln -s "$trabalho/alvo_que_nao_existe" "$execucao/funcionario.dat"
    if no_windows; then
        roda
    else
        precisa strace
        roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=open,openat
        local vezes=2
        [ -z "${FUNCIONARIO_POSIX_GENERICO:-}" ] || vezes=1
        [ "$(grep -c '"funcionario.dat"' "$trabalho/rastro")" -eq "$vezes" ] ||
            reprova "abriu o nome outras vezes que $vezes: $(grep funcionario.dat "$trabalho/rastro")"
    fi
    confere_recusado
    [ ! -e "$trabalho/alvo_que_nao_existe" ] || reprova "o alvo do link foi criado"
    [ -L "$execucao/funcionario.dat" ] || reprova "o link foi trocado"
}

for destino in /dev/null /dev/zero /dev/full; do
    verifica "link para $destino" dispositivo "$destino"
done
sem_fifo="não há FIFOs sob um nome no disco, e sob o Wine olhar um FIFO do Linux (CreateFileA) já o abre"
verifica "FIFO travado" fora_do_windows "$sem_fifo" fifo_travado
verifica "FIFO com um leitor esperando" fora_do_windows "$sem_fifo" fifo_com_leitor
verifica "FIFO com um escritor esperando" fora_do_windows "$sem_fifo" fifo_com_escritor
verifica "soquete" soquete
verifica "link para um nome que não existe" link_quebrado
verifica "dispositivo de bloco" bloco
fim_do_caso
