#!/usr/bin/env bash
# Faz falhar, sob `strace --inject`, cada chamada ao sistema que a execução
# faz: cada ocorrência sozinha (when=N) e todas dali em diante (when=N+,
# quando a execução com when=N ainda fez a chamada depois da falha), com
# EIO e com os erros a mais da tabela, com a saída padrão com buffer e, nas
# escritas e nos fechamentos, sem (só com EIO).
# As chamadas e quantas vezes cada uma ocorre vêm de um rastro da execução
# normal, feito aqui: uma chamada que o programa ou a biblioteca do C passe a
# fazer entra sem que ninguém a acrescente. Cada execução parte de um
# funcionario.dat antigo e deve terminar com código 0 e tudo exato; ou com
# código 1, uma mensagem do programa no seu lugar e só registros corretos no
# arquivo (o antigo intacto, se a falha foi na abertura). As chamadas de
# antes da primeira do programa (o carregador, a preparação da biblioteca do
# C) não se fazem falhar: elas testariam a biblioteca, não o programa. As
# execuções se repartem pelos núcleos.
#
# Uso: chamadas.sh PROGRAMA DIRETORIO_ESPERADO
# No ambiente, BIBLIOTECA_SEM_BUFFER: a biblioteca para LD_PRELOAD que tira o
# buffer da saída padrão; FUNCIONARIO_SANITIZADORES, numa compilação com
# sanitizadores, em que o caso fica pulado.
set -u
# shellcheck source=../lib/execucao.sh
source "$(dirname "$0")/../lib/execucao.sh"

# Os erros a mais, além de EIO, de cada chamada.
erros_a_mais=(
    "read:EINTR"
    "write:ENOSPC EINTR"
    "fsync:ENOSPC"
)
# A que termina o processo não se faz falhar (a que o começa vem antes do
# programa).
fora=" exit_group "

# A mensagem que cada tipo de falha deve dar, quando a execução não vai até o
# fim: as chamadas da abertura (até o arquivo esvaziado), a leitura, a
# gravação (escrita, busca, sincronização e fechamento do arquivo de dados)
# e a saída padrão (escrita e fechamento). Uma chamada de outro tipo (a
# memória, os sinais, o que a biblioteca do C ignora) pode dar qualquer
# desfecho honesto.
declare -A mensagem_do_papel=(
    [abertura]="Erro ao abrir arquivo"
    [leitura]="Erro ao ler arquivo"
    [gravacao]="Erro ao gravar arquivo"
    [saida]="Erro ao escrever na saída padrão"
)
# O papel da linha $1 do rastro, número $2, em $papel_da_linha: $3 é o
# descritor do arquivo de dados e $4, o número da linha em que a abertura
# termina.
papel() {
    local linha=$1 numero=$2 dados=$3 fim=$4
    papel_da_linha=
    if ((numero <= fim)); then
        case $linha in
        openat\(* | fcntl\(* | fcntl64\(* | flock\(* | ftruncate\(* | ftruncate64\(* | newfstatat\(* | \
            fstat\(* | fstat64\(* | statx\(* | fstatat64\(*) papel_da_linha=abertura ;;
        esac
        return
    fi
    case $linha in
    "read($dados,"*) papel_da_linha=leitura ;;
    "write($dados,"* | "lseek($dados,"* | "_llseek($dados,"* | "fsync($dados)"* | "close($dados)"*) papel_da_linha=gravacao ;;
    "write(1,"* | "close(1)"*) papel_da_linha=saida ;;
    esac
}

# Uma execução com a falha CHAMADA:ERRO:QUANDO:BUFFER:PAPEL; diz o código de
# saída. O rastro da chamada fica em $trabalho/rastro_da_falha.
executa() {
    local chamada erro quando buffer papel opcoes=()
    IFS=: read -r chamada erro quando buffer papel <<<"$1"
    [ "$buffer" = sem ] && opcoes=(-E "LD_PRELOAD=$BIBLIOTECA_SEM_BUFFER")
    # A execução só deixa funcionario.dat, que poe_antigo refaz: sem limpa,
    # um processo a menos em cada uma das centenas de execuções.
    poe_antigo
    # Como roda, mas com a saída num arquivo e sem processos no meio: um
    # limite de tamanho de arquivo não vem ao caso aqui, e o prazo é o de
    # cada parte (abaixo).
    (cd "$execucao" && exec "${sob_strace[@]}" "${so_as_rastreadas[@]}" -o "$trabalho/rastro_da_falha" \
        -e trace="$chamada" -e inject="$chamada:error=$erro:when=$quando" "${opcoes[@]}" \
        "$programa" >"$saida" 2>"$erros")
    status=$?
    caso="$chamada falha com $erro em when=$quando, $buffer buffer${papel:+ ($papel)}"
    # Com as escritas falhando, a mensagem pode ir para o erro padrão, ou nem
    # sair. Quando não se sabe qual arquivo um fluxo do console é, nada vai
    # para ele, que pode ser o próprio funcionario.dat.
    local atingido=
    case $chamada in
    write) atingido=escritas ;;
    fstat | newfstatat | statx | fstat64 | fstatat64) atingido=console ;;
    esac
    confere_desfecho "$atingido"
    local esperada=
    [ -z "$papel" ] || esperada=${mensagem_do_papel[$papel]}
    [ -z "$esperada" ] || [ -z "$mensagem" ] || [ "$mensagem" = "$esperada" ] ||
        reprova "\"$mensagem\", mas uma falha de $papel é \"$esperada\""
    echo "código $status"
}

# O strace para só nas chamadas rastreadas (--seccomp-bpf), onde ele sabe:
# cada execução custa perto da metade.
so_as_rastreadas=()
if strace --seccomp-bpf -f -e trace=write -o /dev/null true 2>/dev/null; then
    so_as_rastreadas=(-f --seccomp-bpf)
fi

if [ "${1:-}" = --executa ]; then
    # Uma parte das execuções, num diretório de trabalho próprio.
    prepara "$2" "$3"
    shift 3
    # A falha em when=N e, se depois dela a chamada ainda ocorreu, também em
    # when=N+ (todas dali em diante); sem outra ocorrência, N+ faria a mesma
    # execução, e não roda de novo.
    for execucao_pedida in "$@"; do
        executa "$execucao_pedida"
        IFS=: read -r chamada erro quando resto <<<"$execucao_pedida"
        # As ocorrências no rastro, contadas no próprio shell.
        mapfile -t linhas_do_rastro <"$trabalho/rastro_da_falha"
        ocorridas=0
        for linha in "${linhas_do_rastro[@]}"; do
            [[ $linha =~ ^([0-9]+\ +)?$chamada\( ]] && ocorridas=$((ocorridas + 1))
        done
        if [ "$ocorridas" -gt "$quando" ]; then
            executa "$chamada:$erro:$quando+:$resto"
        else
            echo "igual: $chamada:$erro:$quando+:$resto"
        fi
    done
    exit 0
fi

[ "$(uname -s)" = Linux ] || pula "a injeção de falhas só roda no Linux"
[ -z "${FUNCIONARIO_SANITIZADORES:-}" ] || pula "precisa de uma compilação sem sanitizadores"
command -v strace >/dev/null || pula "não há strace"
strace -o /dev/null -e inject=write:error=EIO:when=1000 true 2>/dev/null || pula "este strace não injeta falhas"
[ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"
prepara "$1" "$2"

pedidas=()
for buffer in com sem; do
    opcoes=()
    [ "$buffer" = sem ] && opcoes=(-E "LD_PRELOAD=$BIBLIOTECA_SEM_BUFFER")
    limpa
    poe_antigo
    roda "${sob_strace[@]}" -o "$trabalho/rastro" "${opcoes[@]}"
    caso="rastro da execução normal, $buffer buffer"
    confere_completa
    # O rastro, lido no próprio shell: com o nome de cada chamada, a
    # primeira do próprio programa (bloquear SIGPIPE e os outros sinais da
    # escrita e do lease), o descritor do arquivo
    # de dados, aberto para ler e gravar, e a linha em que ele é esvaziado,
    # o fim da abertura.
    mapfile -t rastro <"$trabalho/rastro"
    inicio='' dados='' fim='' aberturas=0
    chamadas_do_rastro=()
    for ((i = 0; i < ${#rastro[@]}; i++)); do
        linha=${rastro[i]}
        [[ $linha =~ ^([a-z_0-9]+)\( ]] || { chamadas_do_rastro+=(""); continue; }
        chamadas_do_rastro+=("${BASH_REMATCH[1]}")
        [ -n "$inicio" ] || [[ $linha != 'rt_sigprocmask(SIG_BLOCK, ['*PIPE*XFSZ*IO* ]] || inicio=$((i + 1))
        if [ -z "$dados" ] && [[ $linha =~ ^openat\(.*O_RDWR.*\ =\ ([0-9]+)$ ]]; then
            dados=${BASH_REMATCH[1]}
        fi
        [ -n "$fim" ] || [ -z "$dados" ] || [[ ! $linha =~ ^ftruncate(64)?\($dados,\ 0\) ]] || fim=$((i + 1))
        # Cada abertura do nome, e do que se olhou por ele, fecha no exec:
        # o que não fecha é, para a execução, uma cópia herdada de quem a
        # chamou.
        if [[ $linha =~ ^openat\(.*\"(funcionario\.dat|/proc/self/fd/[0-9]+)\" ]]; then
            aberturas=$((aberturas + 1))
            [[ $linha == *O_CLOEXEC* ]] || reprova "uma abertura do nome sem O_CLOEXEC: $linha"
        fi
    done
    [ -n "$inicio" ] || reprova "o rastro não mostra onde o programa começa"
    [ -n "$dados" ] && [ -n "$fim" ] || reprova "o rastro não mostra a abertura do arquivo de dados"
    [ "$aberturas" -gt 0 ] || reprova "o rastro não mostra as aberturas do nome"
    # De cada chamada: quantas vezes ocorre, quantas antes do programa, e o
    # papel de cada ocorrência, pela sua linha no rastro.
    declare -A ocorrencias=() antes=() papeis=()
    for ((i = 0; i < ${#rastro[@]}; i++)); do
        chamada=${chamadas_do_rastro[i]}
        [ -n "$chamada" ] || continue
        n=$((${ocorrencias[$chamada]:-0} + 1))
        ocorrencias[$chamada]=$n
        ((i + 1 >= inicio)) || antes[$chamada]=$n
        papel "${rastro[i]}" $((i + 1)) "$dados" "$fim"
        papeis[$chamada:$n]=$papel_da_linha
    done
    for chamada in $(printf '%s\n' "${!ocorrencias[@]}" | sort); do
        [ "${fora/ $chamada /}" = "$fora" ] || continue
        # Os erros a mais com buffer; sem buffer, as mesmas escritas em mais
        # pedaços, só EIO.
        erros_da_chamada=EIO
        for linha in "${erros_a_mais[@]}"; do
            [ "$buffer" = sem ] || [ "${linha%%:*}" != "$chamada" ] || erros_da_chamada+=" ${linha#*:}"
        done
        antes_do_programa=${antes[$chamada]:-0}
        ((ocorrencias[$chamada] > antes_do_programa)) || continue
        # Sem buffer, a saída padrão muda só as escritas e os fechamentos: as
        # outras chamadas falham nos mesmos pontos, com os mesmos bytes já na
        # saída, que com buffer.
        [ "$buffer" = com ] || [ "$chamada" = write ] || [ "$chamada" = close ] || continue
        for erro in $erros_da_chamada; do
            for ((n = antes_do_programa + 1; n <= ocorrencias[$chamada]; n++)); do
                pedidas+=("$chamada:$erro:$n:$buffer:${papeis[$chamada:$n]}")
            done
        done
        echo "$chamada, $buffer buffer: $((ocorrencias[$chamada] - antes_do_programa)) do programa," \
            "depois de $antes_do_programa ($erros_da_chamada)"
    done
    unset ocorrencias antes papeis
done
# O que vem depois não é mais sobre um rastro: as mensagens sem título.
caso=

# Duas por núcleo: enquanto uma espera o disco (o fsync do fim), a outra
# usa o processador.
paralelas=$((2 * $(nproc 2>/dev/null || echo 2)))
# Em partes de até 32, para que cada uma prepare o seu diretório uma vez só
# e os núcleos fiquem ocupados até o fim; com nice, os testes que dormem
# (as esperas de falha.travas) acordam na hora, ao lado destas.
# Uma execução que não termina faz a sua parte passar do prazo, e falhar.
printf '%s\n' "${pedidas[@]}" |
    nice -n 10 xargs -P "$paralelas" -n 32 timeout --foreground 120 bash "$0" --executa "$1" "$2" >"$trabalho/codigos" ||
    reprova "uma das execuções acima não terminou como devia"
execucoes=$(grep -c '^código' "$trabalho/codigos")
iguais=$(grep -c '^igual' "$trabalho/codigos")
[ $((execucoes + iguais)) -eq $((2 * ${#pedidas[@]})) ] ||
    reprova "$execucoes execuções e $iguais iguais de $((2 * ${#pedidas[@]})) pedidas"
contagem() { grep -c "^$1\$" "$trabalho/codigos"; }
echo "ok: $execucoes execuções com uma falha provocada ($iguais em when=N+ iguais às de when=N);" \
    "código 0: $(contagem 'código 0'), código 1: $(contagem 'código 1')"
