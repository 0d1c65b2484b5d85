#!/usr/bin/env bash
# Roda o programa com uma falha provocada e confere que ele a acusa: código de
# saída 1, a mensagem certa, e um funcionario.dat só com registros inteiros e
# corretos (mais, no máximo, o pedaço de uma escrita que falhou).
#
# Uso: falhas.sh CASO PROGRAMA DIRETORIO_ESPERADO [BIBLIOTECA_DE_FALHA_DE_MEMORIA]
# Um caso que não pode ser montado nesta máquina sai com 77 (pulado).
set -u

caso=$1
programa=$2
esperado=$3
falha_de_memoria=${4:-}

pula() {
    echo "pulado: $*"
    exit 77
}
reprova() {
    echo "FALHA ($caso): $*" >&2
    exit 1
}

[ "$(uname -s)" = Linux ] || pula "a injeção de falhas só roda no Linux"

trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
chmod 755 "$trabalho"
cp "$programa" "$trabalho/funcionario"
chmod 755 "$trabalho/funcionario"
saida_completa=$esperado/saida.txt
dados_finais=$esperado/funcionario.dat
# Os estados pelos quais o arquivo passa: cinco registros; seis; o quarto trocado.
cat "$esperado/cinco_registros.dat" >"$trabalho/seis.dat"
tail -c 88 "$dados_finais" >>"$trabalho/seis.dat"
execucao=$trabalho/execucao
mkdir "$execucao"

tamanho() { stat -c %s "$1"; }

# $1 é um prefixo de $2?
prefixo() {
    [ "$(tamanho "$1")" -le "$(tamanho "$2")" ] && cmp -s -n "$(tamanho "$1")" "$1" "$2"
}

limpa() { rm -rf "${execucao:?}"/*; }

# Roda o programa em $execucao; os argumentos vêm antes dele (ambiente,
# limites, usuário). A saída passa por um cano, fora do alcance de um limite
# de tamanho de arquivo.
roda() {
    (
        cd "$execucao" || exit 125
        timeout 20 "$@" ../funcionario 2>"$trabalho/erros" | cat >"$trabalho/saida"
        exit "${PIPESTATUS[0]}"
    )
    status=$?
}

confere_status() {
    [ "$status" -eq "$1" ] || reprova "código de saída $status, esperado $1"
}

# A saída é um começo da saída normal seguido da mensagem $1.
confere_saida_interrompida() {
    local mensagem=$1 total parte
    printf '%s' "$mensagem" >"$trabalho/mensagem"
    total=$(tamanho "$trabalho/saida")
    parte=$((total - $(tamanho "$trabalho/mensagem")))
    [ "$parte" -ge 0 ] || reprova "saída curta demais: $(cat "$trabalho/saida")"
    tail -c +$((parte + 1)) "$trabalho/saida" | cmp -s - "$trabalho/mensagem" ||
        reprova "a saída não termina com $(printf '%q' "$mensagem")"
    head -c "$parte" "$trabalho/saida" >"$trabalho/antes"
    prefixo "$trabalho/antes" "$saida_completa" || reprova "a saída antes da mensagem não é a da execução normal"
    [ ! -s "$trabalho/erros" ] || reprova "texto no erro padrão: $(cat "$trabalho/erros")"
}

# O arquivo é um começo de um dos estados pelos quais o arquivo passa.
confere_dados_parciais() {
    local dados=$execucao/funcionario.dat
    [ -f "$dados" ] || reprova "funcionario.dat não existe"
    prefixo "$dados" "$trabalho/seis.dat" || prefixo "$dados" "$dados_finais" ||
        reprova "funcionario.dat tem bytes que não vêm de registros corretos"
}

confere_dados_completos() {
    cmp -s "$execucao/funcionario.dat" "$dados_finais" || reprova "funcionario.dat difere do esperado"
}

case $caso in
dispositivo_cheio)
    [ -e /dev/full ] || pula "não há /dev/full"
    limpa
    ln -s /dev/full "$execucao/funcionario.dat"
    roda
    confere_status 1
    confere_saida_interrompida $'\nErro ao gravar arquivo\n'
    ;;

limite_de_tamanho)
    command -v prlimit >/dev/null || pula "não há prlimit"
    # Limites que param a escrita no primeiro registro, no meio dos cinco
    # primeiros, logo depois deles e no meio do sexto.
    for limite in 0 100 300 440 500; do
        (
            trap '' XFSZ
            limpa
            roda prlimit --fsize="$limite"
            confere_status 1
            confere_saida_interrompida $'\nErro ao gravar arquivo\n'
            confere_dados_parciais
            [ "$(tamanho "$execucao/funcionario.dat")" -le "$limite" ] || reprova "arquivo além do limite $limite"
        ) || exit 1
    done
    ;;

saida_cheia)
    [ -e /dev/full ] || pula "não há /dev/full"
    limpa
    (cd "$execucao" && timeout 20 ../funcionario >/dev/full 2>"$trabalho/erros")
    status=$?
    confere_status 1
    confere_dados_completos
    printf 'Erro ao escrever na saída padrão\n' | cmp -s - "$trabalho/erros" || reprova "erro padrão: $(cat "$trabalho/erros")"
    ;;

saida_fechada)
    limpa
    (cd "$execucao" && timeout 20 ../funcionario >&- 2>"$trabalho/erros")
    status=$?
    confere_status 1
    confere_dados_completos
    printf 'Erro ao escrever na saída padrão\n' | cmp -s - "$trabalho/erros" || reprova "erro padrão: $(cat "$trabalho/erros")"
    ;;

sem_permissao)
    prefixo_de_usuario=()
    if [ "$(id -u)" -eq 0 ]; then
        # Para root os bits de permissão não impedem a abertura: roda como nobody.
        command -v setpriv >/dev/null || pula "root sem setpriv para rodar como outro usuário"
        prefixo_de_usuario=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$trabalho/funcionario" ||
            pula "o usuário 65534 não alcança $trabalho"
    fi
    limpa
    chmod 555 "$execucao"
    roda "${prefixo_de_usuario[@]}"
    chmod 755 "$execucao"
    confere_status 1
    printf 'Erro ao abrir arquivo\n' | cmp -s - "$trabalho/saida" || reprova "saída: $(cat "$trabalho/saida")"
    [ ! -s "$trabalho/erros" ] || reprova "texto no erro padrão: $(cat "$trabalho/erros")"
    [ ! -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat foi criado"
    ;;

memoria)
    [ -n "$falha_de_memoria" ] || pula "sem a biblioteca de falha de memória"
    limpa
    roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO=0 CONTAGEM_DE_ALOCACOES="$trabalho/contagem"
    confere_status 0
    [ -s "$trabalho/contagem" ] || reprova "a biblioteca de falha de memória não contou as alocações"
    alocacoes=$(cat "$trabalho/contagem")
    [ "$alocacoes" -ge 1 ] || reprova "nenhuma alocação contada"
    for ((n = 1; n <= alocacoes; n++)); do
        limpa
        roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO=$n
        case $status in
        0)
            cmp -s "$trabalho/saida" "$saida_completa" || reprova "alocação $n: saída difere com status 0"
            confere_dados_completos
            ;;
        1)
            if cmp -s "$trabalho/saida" <(printf 'Erro ao abrir arquivo\n'); then
                [ ! -s "$execucao/funcionario.dat" ] || reprova "alocação $n: dados após falha na abertura"
            else
                confere_saida_interrompida $'\nMemória insuficiente\n'
                confere_dados_parciais
                [ $(($(tamanho "$execucao/funcionario.dat") % 88)) -eq 0 ] ||
                    reprova "alocação $n: registro pela metade"
            fi
            ;;
        *) reprova "alocação $n: código de saída $status (sinal ou travamento)" ;;
        esac
        echo "alocação $n de $alocacoes: status $status"
    done
    ;;

*) reprova "caso desconhecido" ;;
esac
echo "ok: $caso"
