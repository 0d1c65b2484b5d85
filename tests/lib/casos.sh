# shellcheck shell=bash
# Os casos de falha provocada de falhas/, um arquivo por caso: cada linha
# de um caso é uma conferência com título, que passa, falha ou fica pulada
# sozinha. Para `source`, depois de nada: pede execucao.sh.
#
#   caso_de_falha PROGRAMA DIRETORIO_ESPERADO   começa o caso (no Windows, os
#                                         argumentos de caso_do_windows)
#   no_windows                            o caso roda sob o Wine?
#   fora_do_windows MOTIVO COMANDO...     a linha, pulada no Windows
#   verifica TITULO COMANDO...            uma conferência com título, à parte
#   fim_do_caso                           o resumo e o código de saída do caso
#
# Com LINHAS no ambiente (um padrão do shell), só rodam as linhas cujo título
# casa com ele: LINHAS='saída cheia*' bash falhas/saida_padrao.sh ...
# Com PARTE=i/N (o CMake a dá a um caso que diz "# partes: N"), só a i-ésima
# de cada N linhas, para que as partes rodem lado a lado.

# shellcheck source=../lib/execucao.sh
source "${BASH_SOURCE[0]%/*}/execucao.sh"

# As conferências de um caso de falha: cada uma roda à parte, numa subshell
# com o seu título em $caso; uma que não pode ser montada aqui fica como
# pulada sozinha, e as outras ainda rodam e contam.
passaram=0 pulados=0 falharam=0 linhas_vistas=0
verifica() {
    local titulo=$1
    shift
    linhas_vistas=$((linhas_vistas + 1))
    if [ -n "${PARTE:-}" ]; then
        (((linhas_vistas - 1) % ${PARTE#*/} == ${PARTE%/*} - 1)) || return 0
    fi
    # shellcheck disable=SC2053 # LINHAS é um padrão, de propósito
    [ -z "${LINHAS:-}" ] || [[ $titulo == $LINHAS ]] || return 0
    (
        caso=$titulo
        # O que ficou em segundo plano (um dono de trava, um lado de um
        # FIFO) não passa para a conferência seguinte.
        trap '{ kill $(jobs -p) || true; } 2>/dev/null' EXIT
        "$@"
    )
    case $? in
    0)
        passaram=$((passaram + 1))
        echo "ok: $titulo"
        ;;
    77) pulados=$((pulados + 1)) ;;
    *)
        falharam=$((falharam + 1))
        echo "FALHA: $titulo"
        ;;
    esac
}

# Roda COMANDO...; no caminho do macOS e dos BSD compilado no Linux (a
# compilação posix-generico, que dá FUNCIONARIO_POSIX_GENERICO), a linha fica
# pulada com MOTIVO (se não é vazio): o desfecho dela ali é o do núcleo
# Linux, não o do código.
#
#   fora_do_posix_generico MOTIVO COMANDO...
fora_do_posix_generico() {
    [ -z "${FUNCIONARIO_POSIX_GENERICO:-}" ] || [ -z "$1" ] || pula "no caminho posix-generico, $1"
    shift
    "$@"
}
# Os motivos comuns a mais de um caso.
# shellcheck disable=SC2034 # para os casos
travas_do_linux="a execução só toma a trava de flock, que no Linux não vê as de fcntl e lockf (no macOS e nos BSD, vê)"
# shellcheck disable=SC2034 # para os casos
fifo_pelo_nome="sem O_PATH, um FIFO posto sob o nome no instante da abertura é aberto pelo nome"

# Sai com 1 se uma conferência falhou; com 77 (pulado) se todas foram
# puladas.
fim_do_caso() {
    echo "conferências: $passaram ok, $pulados puladas, $falharam com falha"
    if [ -n "${LINHAS:-}" ] && [ $((passaram + pulados + falharam)) -eq 0 ]; then
        pula "nenhuma linha com o título LINHAS='$LINHAS'"
    fi
    [ "$falharam" -eq 0 ] || exit 1
    [ "$passaram" -gt 0 ] || exit 77
    exit 0
}

# Começa um caso de falha: só no Linux, com os sinais que uma escrita pode
# provocar (SIGPIPE, SIGXFSZ) na ação padrão, seja qual for a de quem roda os
# testes: o programa não depende de quem o roda para não morrer deles. O caso roda
# de novo assim, uma vez, e cada execução dele herda a ação padrão, sem um
# env a mais em cada uma.
#
# Um caso com a linha "# também no Windows" roda também sob o Wine, com os
# argumentos de caso_do_windows (lib/windows.sh, que ele carrega em vez
# deste); nele, no_windows diz onde roda.
caso_de_falha() {
    if [ $# -eq 4 ]; then
        caso_do_windows "$@"
        return
    fi
    na_acao_padrao "$@"
    prepara "$1" "$2"
}
no_windows() {
    [ ${#emulador[@]} -gt 0 ]
}
# Roda COMANDO...; no Windows, a linha fica pulada com MOTIVO.
#
#   fora_do_windows MOTIVO COMANDO...
fora_do_windows() {
    ! no_windows || pula "no Windows, $1"
    shift
    "$@"
}
# O caso roda de novo, com os argumentos que recebeu, nessa ação padrão.
na_acao_padrao() {
    [ "$(uname -s)" = Linux ] || pula "a injeção de falhas só roda no Linux"
    if [ -z "${CASO_NA_ACAO_PADRAO:-}" ]; then
        env --default-signal=PIPE true 2>/dev/null || pula "este env não tem --default-signal"
        CASO_NA_ACAO_PADRAO=1 exec env --default-signal=PIPE,XFSZ bash "$0" "$@"
    fi
}
