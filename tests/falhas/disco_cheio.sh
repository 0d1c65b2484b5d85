#!/usr/bin/env bash
# Um sistema de arquivos cheio de verdade: um tmpfs pequeno, montado num
# espaço de montagens só deste caso e enchido antes da execução.
#
# Uso: disco_cheio.sh PROGRAMA DIRETORIO_ESPERADO
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
num_espaco_de_montagens "$0" "$@"
caso_de_falha "$@"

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

# A gravação dos registros falha, e o arquivo fica sem nenhum; com a saída
# padrão fechada, a mensagem vai para o erro padrão.
sem_espaco() {
    monta size=4k
    enche_espaco
    roda
    confere_falha "Erro ao gravar arquivo"
    [ ! -s "$execucao/funcionario.dat" ] || reprova "há dados num disco sem espaço"
    rm -f "$execucao/funcionario.dat"
    roda_sem_saida
    confere_status 1
    tem_texto "$erros" $'Erro ao gravar arquivo\n' || reprova "erro padrão (saída fechada): $(cat "$erros")"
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
