#!/usr/bin/env bash
# Sem /proc (um contêiner mínimo), o arquivo olhado não pode ser aberto pela
# alça: a abertura é pelo nome, como nos sistemas sem O_PATH, e ainda confere
# o que abriu, e um arquivo que some ou muda nessa abertura é um nome que
# mudou; e as cópias herdadas do arquivo se acham olhando cada número de
# descritor até o maior que um processo pode ter. Num espaço de montagens só
# deste caso, sem /proc.
#
# Uso: sem_proc.sh PROGRAMA DIRETORIO_ESPERADO
# Em partes, lado a lado: uma execução que espera para sempre leva o prazo
# de uma execução (60 s) em cada linha, e as linhas juntas, o do caso.
# partes: 3
# No ambiente, FUNCIONARIO_SANITIZADORES, numa compilação com sanitizadores,
# em que o caso fica pulado.
# no Windows: o Windows não tem /proc nem cópias herdadas do arquivo a fechar: uma trava de LockFileEx é do processo que a tomou
set -u
# shellcheck source=../lib/casos.sh
source "$(dirname "$0")/../lib/casos.sh"
# shellcheck source=../lib/outros_programas.sh
source "$(dirname "$0")/../lib/outros_programas.sh"
# O AddressSanitizer lê /proc/self/maps ao começar.
[ -z "${FUNCIONARIO_SANITIZADORES:-}" ] || pula "precisa de uma compilação sem sanitizadores"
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

# A trava de flock(1) é de quem chamou: a execução espera por ele, sem mexer
# em nada, até ser parada.
sob_flock() {
    precisa flock
    limpa
    poe_antigo
    roda flock funcionario.dat "$ajudantes/ate_esperar.sh" "$erros"
    confere_status 124
    tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
    [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
    confere_intocado "esperava pela trava de quem a chamou"
}

verifica "com um funcionario.dat antigo" com_dados_antigos
verifica "sem funcionario.dat" sem_arquivo
verifica "um FIFO sob o nome" fifo
verifica "sob flock funcionario.dat" sob_flock
# Quem chamou travou o descritor 9 e deu lugar à execução: fechada a cópia
# herdada, que só ela tinha a trava, a execução vai até o fim sem esperar.
sob_flock_de_quem_deu_lugar() {
    precisa flock
    limpa
    poe_antigo
    # shellcheck disable=SC2016 # o "$@" é o do sh
    roda sh -c 'exec 9<>funcionario.dat && flock 9 && exec "$@"' sh
    confere_completa
}
verifica "sob o flock do descritor 9, de quem deu lugar à execução" sob_flock_de_quem_deu_lugar
# Quem chamou travou o descritor 5000 e baixou depois o limite de arquivos
# abertos ($1: o flexível, ou os dois) para 1024: a execução olha cada número
# até o maior que um processo pode ter, não só até o limite de agora. Com
# $2, ela vê o limite rígido infinito, como no macOS
# (ajudantes/limite_infinito.cpp): vai até o fim olhando até o teto de
# sempre, não até um número infinito.
acima_do_limite() {
    precisa flock
    (ulimit -S -n 8192) 2>/dev/null || pula "o limite de arquivos abertos não chega a 8192 aqui"
    local preload=()
    if [ -n "${2:-}" ]; then
        [ -n "${BIBLIOTECA_LIMITE_INFINITO:-}" ] || pula "sem a biblioteca do limite infinito"
        preload=(env LD_PRELOAD="$BIBLIOTECA_LIMITE_INFINITO")
    fi
    limpa
    poe_antigo
    # shellcheck disable=SC2016 # o "$@" é o do bash
    roda bash -c "ulimit -S -n 8192 && exec 5000<>funcionario.dat && flock 5000 &&
        ulimit $1 -n 1024 && exec \"\$@\"" bash "${preload[@]}"
    confere_completa
}
verifica "sob o flock do descritor 5000, acima do limite flexível de quem deu lugar" acima_do_limite -S
verifica "sob o flock do descritor 5000, acima dos dois limites de quem deu lugar" acima_do_limite -SH
verifica "acima do limite flexível, com o rígido infinito" acima_do_limite -S infinito
verifica "acima dos dois limites, com o rígido infinito" acima_do_limite -SH infinito

# A abertura pelo nome não acha o que o olhar achou, $1 vezes
# (ajudantes/abre_pelo_nome.cpp): o nome mudou, e a execução olha de novo,
# dez vezes no máximo; na décima, "Erro ao abrir arquivo".
sumido_na_abertura() {
    [ -n "${BIBLIOTECA_ABRE_PELO_NOME:-}" ] || pula "sem a biblioteca que atrapalha a abertura pelo nome"
    limpa
    poe_antigo
    rm -f "$trabalho/conta"
    roda env LD_PRELOAD="$BIBLIOTECA_ABRE_PELO_NOME" ABRE_PELO_NOME_SOME="$1" \
        ABRE_PELO_NOME_CONTA="$trabalho/conta"
    [ "$(cat "$trabalho/conta" 2>/dev/null)" = "$1" ] ||
        reprova "$(cat "$trabalho/conta" 2>/dev/null || echo nenhuma) aberturas falharam, em vez de $1"
    if [ "$1" -lt 10 ]; then
        confere_completa
    else
        confere_status 1
        tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
        confere_intocado "o nome sumiu dez vezes"
    fi
}
verifica "o arquivo olhado some na abertura 9 vezes" sumido_na_abertura 9
verifica "o arquivo olhado some na abertura 10 vezes" sumido_na_abertura 10

# Entre o olhar e a abertura pelo nome, outro arquivo vai para o nome, e a
# abertura falha nele (ajudantes/abre_pelo_nome.cpp): a execução olha de
# novo e vai até o fim no arquivo novo.
trocado_na_abertura() {
    [ -n "${BIBLIOTECA_ABRE_PELO_NOME:-}" ] || pula "sem a biblioteca que atrapalha a abertura pelo nome"
    limpa
    poe_antigo
    printf 'outro arquivo\n' >"$trabalho/outro"
    roda env LD_PRELOAD="$BIBLIOTECA_ABRE_PELO_NOME" ABRE_PELO_NOME_TROCA="$trabalho/outro"
    [ ! -e "$trabalho/outro" ] || reprova "o outro arquivo não foi posto sob o nome"
    confere_completa
}
verifica "outro arquivo sob o nome na abertura, que falha nele" trocado_na_abertura
fim_do_caso
