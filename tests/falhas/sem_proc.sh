#!/usr/bin/env bash
# Sem /proc (um contêiner mínimo), o arquivo olhado não pode ser aberto pela
# alça: a abertura é pelo nome, como nos sistemas sem O_PATH, e ainda confere
# o que abriu; e a trava herdada de quem chamou não se vê. Num espaço de montagens só deste caso, sem /proc.
#
# Uso: sem_proc.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, FUNCIONARIO_SANITIZADORES, numa compilação com sanitizadores,
# em que o caso fica pulado.
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
# O AddressSanitizer lê /proc/self/maps ao começar.
[ -z "${FUNCIONARIO_SANITIZADORES:-}" ] || pula "uma compilação sem sanitizadores"
num_espaco_de_montagens "$0" "$@"
caso_de_falha "$@"
umount -l /proc 2>/dev/null || pula "não se pode desmontar /proc aqui"
[ ! -e /proc/self ] || pula "/proc continua montado"

com_dados_antigos() {
    limpa
    poe_antigo
    roda
    confere_completa
}

sem_arquivo() {
    limpa
    roda
    confere_completa
}

fifo() {
    limpa
    mkfifo "$execucao/funcionario.dat"
    roda
    confere_status 1
    tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
}

# Sem /proc não se vê que a trava de flock(1) é herdada: a execução espera
# por quem a chamou, sem mexer em nada, até ser parada.
sob_flock() {
    precisa flock
    limpa
    poe_antigo
    roda "${padrao[@]}" flock funcionario.dat timeout 0.5
    confere_status 124
    tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
    confere_intocado "esperava pela trava de quem a chamou"
}

verifica "com um funcionario.dat antigo" com_dados_antigos
verifica "sem funcionario.dat" sem_arquivo
verifica "um FIFO sob o nome" fifo
verifica "sob flock funcionario.dat" sob_flock
fim_do_caso
