#!/usr/bin/env bash
# Roda o programa com uma falha provocada e confere que ele a acusa: código de
# saída 1, a mensagem certa, e um funcionario.dat só com registros inteiros e
# corretos (mais, no máximo, o pedaço de uma escrita que falhou).
#
# Uso: falhas.sh CASO PROGRAMA DIRETORIO_ESPERADO
# No ambiente, as bibliotecas para LD_PRELOAD do projeto: BIBLIOTECA_SEM_BUFFER
# e BIBLIOTECA_FALHA_DE_MEMORIA. Um caso que não pode ser montado nesta
# máquina sai com 77 (pulado).
set -u
caso=$1
source "$(dirname "$0")/comum.sh"

[ "$(uname -s)" = Linux ] || pula "a injeção de falhas só roda no Linux"
prepara "$2" "$3"

precisa() {
    command -v "$1" >/dev/null || pula "não há $1"
}

# funcionario.dat, num $execucao vazio, é um link para o dispositivo $1.
dados_em() {
    [ -e "$1" ] || pula "não há $1"
    limpa
    ln -s "$1" "$execucao/funcionario.dat"
}

case $caso in
dispositivo_cheio)
    # A gravação falha; com a saída padrão fechada, a mensagem vai para o erro
    # padrão.
    dados_em /dev/full
    roda
    confere_status 1
    tem_texto "$saida" "Inserindo 5 funcionários no arquivo..."$'\nErro ao gravar arquivo\n' ||
        reprova "saída: $(cat "$saida")"
    roda_sem_saida
    confere_status 1
    tem_texto "$erros" $'Erro ao gravar arquivo\n' || reprova "erro padrão: $(cat "$erros")"
    ;;

descritor_fechado)
    # Com a saída padrão fechada, o arquivo não pode ficar no descritor 1;
    # se não há como tirá-lo de lá, a execução para, e diz por quê.
    precisa strace
    limpa
    roda_sem_saida "${sob_strace[@]}" -o /dev/null -e trace=fcntl,fcntl64 \
        -e inject=fcntl,fcntl64:error=EMFILE:when=1
    confere_status 1
    tem_texto "$erros" $'Erro ao abrir arquivo\n' || reprova "erro padrão: $(cat "$erros")"
    [ ! -s "$execucao/funcionario.dat" ] || reprova "dados gravados após falha na abertura"
    ;;

sem_travas)
    # Um sistema de arquivos sem travas não impede a execução.
    precisa strace
    for erro in ENOLCK EOPNOTSUPP; do
        limpa
        roda "${sob_strace[@]}" -o /dev/null -e trace=flock -e inject=flock:error=$erro
        caso="sem_travas, $erro"
        confere_completa
    done
    ;;

dev_null)
    # Tudo o que se grava some: os registros que a execução gravou não voltam.
    dados_em /dev/null
    roda
    confere_status 1
    tem_texto "$saida" "Inserindo 5 funcionários no arquivo..."$'\n\nLendo funcionários do arquivo...\n\n'\
$'\n\nLendo segundo funcionário do arquivo...\n\n\nErro ao ler arquivo\n' || reprova "saída: $(cat "$saida")"
    ;;

limite_de_tamanho)
    precisa prlimit
    # Limites que param a escrita no primeiro registro, no meio dos cinco
    # primeiros, logo depois deles e no meio do sexto.
    trap '' XFSZ
    for limite in 0 100 300 440 500; do
        limpa
        roda prlimit --fsize="$limite"
        confere_falha "Erro ao gravar arquivo"
        [ "$(tamanho "$execucao/funcionario.dat")" -le "$limite" ] || reprova "arquivo além do limite $limite"
    done
    ;;

saida_padrao)
    # A saída padrão cheia ou fechada, com buffer e sem: sem buffer, cada
    # pedaço de texto falha na hora, não só na descarga final.
    [ -e /dev/full ] || pula "não há /dev/full"
    [ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"
    for destino in cheia fechada; do
        for buffer in com sem; do
            limpa
            antes=(env)
            [ "$buffer" = sem ] && antes+=(LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER")
            if [ "$destino" = cheia ]; then
                (cd "$execucao" && timeout 20 "${antes[@]}" "$programa" >/dev/full 2>"$erros")
                status=$?
            else
                roda_sem_saida "${antes[@]}"
            fi
            caso="saida_padrao, $destino, $buffer buffer"
            confere_status 1
            confere_dados_completos
            tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
        done
    done
    ;;

saida_no_arquivo)
    # A saída padrão é o próprio arquivo de dados, por vários caminhos: o
    # programa não mexe nele e acusa a falha no erro padrão.
    antigo=$'conteúdo que já estava\n'
    for forma in '>' '>>' '1<>' link_fisico link_para_stdout; do
        limpa
        printf '%s' "$antigo" >"$execucao/funcionario.dat"
        (
            cd "$execucao" || exit 125
            case $forma in
            '>') "$programa" >funcionario.dat ;;
            '>>') "$programa" >>funcionario.dat ;;
            '1<>') "$programa" 1<>funcionario.dat ;;
            link_fisico) mv funcionario.dat saida && ln saida funcionario.dat && "$programa" >>saida ;;
            link_para_stdout) ln -sf /dev/stdout funcionario.dat && : >"$saida" && "$programa" >>"$saida" ;;
            esac
        ) 2>"$erros"
        status=$?
        caso="saida_no_arquivo, $forma"
        confere_status 1
        tem_texto "$erros" $'A saída padrão é o próprio funcionario.dat\n' || reprova "erro padrão: $(cat "$erros")"
        case $forma in
        '>') [ ! -s "$execucao/funcionario.dat" ] || reprova "o programa escreveu no arquivo" ;;
        link_para_stdout) [ ! -s "$saida" ] || reprova "o programa escreveu na saída" ;;
        *) tem_texto "$execucao/funcionario.dat" "$antigo" || reprova "o arquivo que já estava mudou" ;;
        esac
    done
    ;;

sincronizacao)
    # fsync falha: os dados podem não ter chegado ao disco.
    precisa strace
    limpa
    roda "${sob_strace[@]}" -o /dev/null -e trace=fsync -e inject=fsync:error=EIO
    confere_falha "Erro ao gravar arquivo"
    head -c -24 "$saida" | cmp -s - "$saida_completa" || reprova "a saída não é a completa mais a mensagem"
    ;;

lado_a_lado)
    # Execuções simultâneas no mesmo diretório: cada uma tem o arquivo só
    # para si, e todas terminam como a execução normal.
    execucoes=10
    for rodada in 1 2 3 4 5; do
        limpa
        for ((i = 1; i <= execucoes; i++)); do
            (cd "$execucao" && timeout 60 "$programa" >"$trabalho/saida.$i" 2>&1; echo $? >"$trabalho/status.$i") &
        done
        wait
        for ((i = 1; i <= execucoes; i++)); do
            caso="lado_a_lado, rodada $rodada, execução $i"
            [ "$(cat "$trabalho/status.$i")" = 0 ] || reprova "código de saída $(cat "$trabalho/status.$i")"
            cmp -s "$trabalho/saida.$i" "$saida_completa" || reprova "a saída difere da execução normal"
        done
        confere_dados_completos
    done
    ;;

sem_permissao)
    prefixo_de_usuario=()
    if [ "$(id -u)" -eq 0 ]; then
        # Para root os bits de permissão não impedem a abertura: roda como nobody.
        precisa setpriv
        prefixo_de_usuario=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        "${prefixo_de_usuario[@]}" test -x "$trabalho/funcionario" || pula "o usuário 65534 não alcança $trabalho"
    fi
    limpa
    chmod 555 "$execucao"
    roda "${prefixo_de_usuario[@]}"
    chmod 755 "$execucao"
    confere_falha "Erro ao abrir arquivo"
    [ ! -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat foi criado"
    ;;

memoria)
    # Cada alocação do processo falha, uma de cada vez.
    falha_de_memoria=${BIBLIOTECA_FALHA_DE_MEMORIA:-}
    [ -n "$falha_de_memoria" ] || pula "sem a biblioteca de falha de memória"
    limpa
    roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO=0 CONTAGEM_DE_ALOCACOES="$trabalho/contagem"
    confere_completa
    alocacoes=$(cat "$trabalho/contagem" 2>/dev/null)
    [ "${alocacoes:-0}" -ge 1 ] || reprova "a biblioteca de falha de memória não contou as alocações"
    for ((n = 1; n <= alocacoes; n++)); do
        limpa
        roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO=$n
        caso="memoria, alocação $n de $alocacoes"
        confere_desfecho
        case $status:$mensagem in
        0: | "1:Erro ao abrir arquivo" | "1:Memória insuficiente") ;;
        *) reprova "código $status com \"$mensagem\"" ;;
        esac
        [ $(($(tamanho "$execucao/funcionario.dat" 2>/dev/null || echo 0) % 88)) -eq 0 ] ||
            reprova "registro pela metade"
        echo "$caso: status $status"
    done
    ;;

*) reprova "caso desconhecido" ;;
esac
echo "ok: $1"
