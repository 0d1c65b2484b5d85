#!/usr/bin/env bash
# Um sistema de arquivos FUSE com as travas do NFS e do SMB (flock é uma
# trava de registro, por dono, na mesma tabela) e em que fechar a saída acusa
# ENOSPC, como na cota cheia de um servidor (ajudantes/modelo_de_rede.cpp).
#
# Uso: rede.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, MODELO_DE_REDE: o programa do modelo.
# no Windows: o Wine não monta um sistema de arquivos de rede com as travas do NFS e do SMB, como o modelo FUSE deste caso
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
caso_de_falha "$@"
[ -n "${MODELO_DE_REDE:-}" ] || pula "sem o modelo de sistema de arquivos de rede (libfuse3-dev, numa compilação nativa)"
[ -e /dev/fuse ] || pula "não há /dev/fuse"
precisa python3

# Monta o modelo em $trabalho/$1, com os argumentos seguintes, até o fim do
# caso; $execucao passa a ser a montagem.
montagens=()
monta_modelo() {
    local montagem=$trabalho/$1 i
    shift
    mkdir "$montagem"
    "$MODELO_DE_REDE" "$montagem" "$@" 2>"$montagem.log" &
    montagens+=("$montagem:$!")
    for ((i = 0; i < 250; i++)); do
        mountpoint -q "$montagem" && break
        kill -0 "$!" 2>/dev/null || pula "o FUSE não monta aqui: $(cat "$montagem.log")"
        sleep 0.02
    done
    mountpoint -q "$montagem" || pula "o FUSE não montou em 5 s"
    execucao=$montagem
}
# $1: uma das montagens, "DIRETORIO:PID". Desmontada aqui, o modelo ainda
# serviria as cópias dela nos espaços de montagens que outros casos criaram
# nesse meio tempo (unshare -m), até o fim deles: ninguém as usa, e ele para.
desmonta_uma() {
    if umount "${1%:*}" 2>/dev/null || fusermount3 -u "${1%:*}" 2>/dev/null; then
        kill "${1##*:}" 2>/dev/null
    fi
    wait "${1##*:}" 2>/dev/null
}
desmonta() {
    local montagem
    for montagem in "${montagens[@]}"; do desmonta_uma "$montagem"; done
}
trap 'desmonta; { kill $(jobs -p) || true; } 2>/dev/null; rm -rf "$trabalho"' EXIT
monta_modelo rede saida.cheia

# O flock de um programa impede o lockf de outro.
modelo() {
    precisa flock
    : >"$execucao/funcionario.dat"
    flock -n "$execucao/funcionario.dat" python3 -c 'import fcntl, sys
try:
    fcntl.lockf(open(sys.argv[1], "r+"), fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.exit(0)
sys.exit(1)' "$execucao/funcionario.dat" || reprova "no modelo, flock e lockf não se veem"
}

# Uma execução sozinha nunca espera por si mesma: se espera, o prazo de
# toda execução a para, com o aviso de espera no erro padrão.
sozinha() {
    roda
    confere_completa
}

# Outro programa tem o arquivo, com uma trava do tipo $1.
travado() {
    poe_antigo
    toma "$1"
    comeca_esperando
    solta
    termina_a_espera
}

# A saída padrão num arquivo cujo fechamento acusa ENOSPC.
saida_que_nao_coube() {
    roda_com ">saida.cheia"
    confere_status 1
    tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
    confere_dados_completos
}

# A abertura responde EAGAIN por 1 s, como num servidor em que outro cliente
# tem o arquivo: a execução espera, tentando de novo a cada pausa, e não sem
# parar. Num modelo montado só para isto.
abertura_ocupada() {
    monta_modelo ocupado "ocupado=funcionario.dat:1000"
    trap 'desmonta_uma "${montagens[-1]}"; { kill $(jobs -p) || true; } 2>/dev/null' EXIT
    poe_antigo
    roda
    confere_completa_depois_de_esperar
    local tentativas
    tentativas=$(grep -c '^abertura de funcionario.dat' "$trabalho/ocupado.log")
    ((tentativas >= 2 && tentativas <= 60)) ||
        reprova "$tentativas tentativas de abrir em cerca de 1 s, com uma pausa entre elas"
}

# A primeira confere o modelo; as outras dependem dele.
verifica "o modelo: o flock de um programa impede o lockf de outro" modelo
[ "$falharam" -eq 0 ] || fim_do_caso
verifica "uma execução sozinha" sozinha
verifica "outro programa com flock" travado flock
verifica "outro programa com lockf" travado lockf
verifica "saída padrão cujo fechamento acusa ENOSPC" saida_que_nao_coube
verifica "a abertura ocupada por 1 s" abertura_ocupada
fim_do_caso
