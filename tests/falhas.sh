#!/usr/bin/env bash
# Roda o programa com uma falha provocada e confere que ele a acusa: código de
# saída 1, a mensagem certa, e um funcionario.dat só com registros inteiros e
# corretos (mais, no máximo, o pedaço de uma escrita que falhou), ou como
# estava antes quando a falha vem na abertura. Os sinais que uma escrita pode
# provocar (SIGPIPE, SIGXFSZ) ficam na ação padrão: o programa não depende de
# quem o roda para ignorá-los.
#
# Uso: falhas.sh CASO PROGRAMA DIRETORIO_ESPERADO
# No ambiente, as bibliotecas para LD_PRELOAD do projeto: BIBLIOTECA_SEM_BUFFER
# e BIBLIOTECA_FALHA_DE_MEMORIA. Um caso que não pode ser montado nesta
# máquina sai com 77 (pulado), dizendo por quê.
set -u
caso=$1
source "$(dirname "$0")/comum.sh"

[ "$(uname -s)" = Linux ] || pula "a injeção de falhas só roda no Linux"
prepara "$2" "$3"

precisa() {
    command -v "$1" >/dev/null || pula "não há $1"
}

# Os sinais na ação padrão, seja qual for a de quem roda os testes.
padrao=(env --default-signal=PIPE,XFSZ)
env --default-signal=PIPE true 2>/dev/null || pula "este env não tem --default-signal"

esperando=$'Esperando outro programa liberar o funcionario.dat...\n'

# Roda o programa em $execucao com os redirecionamentos $1, escritos como no
# shell, dentro dos de $saida e $erros.
roda_com() {
    (cd "$execucao" && eval "timeout 20 \"\${padrao[@]}\" \"\$programa\" $1") >"$saida" 2>"$erros"
    status=$?
}

# A execução disse uma vez, no erro padrão, que esperava, e depois foi até o
# fim como a execução normal.
confere_completa_depois_de_esperar() {
    confere_status 0
    cmp -s "$saida" "$saida_completa" || reprova "a saída difere da execução normal"
    confere_dados_completos
    tem_texto "$erros" "$esperando" || reprova "erro padrão: $(cat "$erros")"
}

# Espera até 10 s que o arquivo $1 tenha o texto $2.
espera_texto() {
    local i
    for ((i = 0; i < 500; i++)); do
        tem_texto "$1" "$2" && return 0
        sleep 0.02
    done
    return 1
}

case $caso in
disco_cheio)
    # Um sistema de arquivos cheio de verdade: um tmpfs pequeno, montado num
    # espaço de montagens só deste teste e enchido antes da execução.
    if [ -z "${DENTRO_DO_ESPACO:-}" ]; then
        precisa unshare
        for forma in "-m" "-rm"; do
            if unshare $forma true 2>/dev/null; then
                DENTRO_DO_ESPACO=1 unshare $forma bash "$0" "$@"
                exit
            fi
        done
        pula "unshare -m e unshare -rm não são permitidos aqui"
    fi
    monta() {
        limpa
        mount -t tmpfs -o "$1" tmpfs "$execucao" 2>/dev/null || pula "não se pode montar um tmpfs aqui"
    }
    # Enche o que sobra: de espaço, com um arquivo até não caber mais; de
    # inodes, com arquivos vazios.
    enche_espaco() { cat /dev/zero >"$execucao/enche" 2>/dev/null; }
    enche_inodes() { for ((i = 0; i < 64; i++)); do : 2>/dev/null >"$execucao/vazio.$i" || break; done; }
    desmonta() { umount "$execucao"; }

    # Sem espaço: a gravação dos registros falha, e o arquivo fica sem nenhum.
    monta size=4k
    enche_espaco
    roda
    caso="disco cheio"
    confere_falha "Erro ao gravar arquivo"
    [ ! -s "$execucao/funcionario.dat" ] || reprova "há dados num disco sem espaço"
    rm -f "$execucao/funcionario.dat"
    # O mesmo com a saída padrão fechada: a mensagem vai para o erro padrão.
    roda_sem_saida
    caso="disco cheio, saída fechada"
    confere_status 1
    tem_texto "$erros" $'Erro ao gravar arquivo\n' || reprova "erro padrão: $(cat "$erros")"
    desmonta

    # Com dados antigos: o espaço deles, liberado ao esvaziar, recebe os
    # registros, e a execução vai até o fim.
    monta size=8k
    poe_antigo
    head -c 4096 /dev/zero >>"$execucao/funcionario.dat"
    cp "$execucao/funcionario.dat" "$trabalho/antigo"
    enche_espaco
    roda
    caso="disco cheio, com dados antigos"
    confere_completa
    desmonta

    # Sem inodes: o arquivo não pode ser criado.
    monta size=64k,nr_inodes=4
    enche_inodes
    roda
    caso="disco sem inodes"
    confere_falha "Erro ao abrir arquivo"
    [ ! -e "$execucao/funcionario.dat" ] || reprova "funcionario.dat foi criado"
    desmonta
    ;;

dispositivos)
    # Só um arquivo comum guarda os registros e os devolve: um dispositivo, um
    # FIFO ou um soquete é recusado na abertura, sem nada escrito e sem
    # esperar.
    precisa flock
    # Uma linha que não pode ser montada não impede as outras, mas o caso
    # todo fica como pulado, com o motivo.
    pulados=()
    for destino in /dev/null /dev/zero /dev/full fifo fifo_com_leitor fifo_com_escritor soquete bloco; do
        limpa
        caso="dispositivos, $destino"
        case $destino in
        /dev/*) ln -s "$destino" "$execucao/funcionario.dat" ;;
        fifo*) mkfifo "$execucao/funcionario.dat" ;;
        soquete)
            python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
                "$execucao/funcionario.dat" 2>/dev/null || {
                pulados+=("$destino (sem python3 ou sem soquetes)")
                continue
            }
            ;;
        bloco)
            # Um dispositivo de bloco de 64 KB, sobre um arquivo de rascunho.
            head -c 65536 /dev/urandom >"$trabalho/bloco"
            cp "$trabalho/bloco" "$trabalho/bloco.antes"
            loop=$(losetup -f --show "$trabalho/bloco" 2>/dev/null) || {
                pulados+=("$destino (losetup não pode criar um dispositivo aqui)")
                continue
            }
            ln -s "$loop" "$execucao/funcionario.dat"
            ;;
        esac
        # Um FIFO guarda o que recebe enquanto alguém o tem aberto; travado
        # aqui, ele faria esperar uma execução que não o recusasse logo.
        if [ "$destino" = fifo ]; then
            exec 8<>"$execucao/funcionario.dat"
            flock -x 8
        fi
        # Quem espera o FIFO do outro lado continua esperando: o programa não
        # o abriu.
        case $destino in
        fifo_com_leitor) cat "$execucao/funcionario.dat" >"$trabalho/lido" 2>/dev/null & ;;
        fifo_com_escritor) (echo "linha de antes" >"$execucao/funcionario.dat") >/dev/null 2>&1 & ;;
        esac
        outro_pid=${!:-}
        roda
        if [ "$destino" = fifo ]; then
            read -r -t 0.1 -N 1 -u 8 && reprova "o programa escreveu no FIFO"
            exec 8<&-
        fi
        case $destino in
        fifo_com_leitor | fifo_com_escritor)
            sleep 0.1
            kill -0 "$outro_pid" 2>/dev/null || reprova "o outro lado do FIFO parou de esperar"
            ;;
        esac
        case $destino in
        fifo_com_leitor)
            echo "linha de depois" >"$execucao/funcionario.dat"
            wait "$outro_pid"
            tem_texto "$trabalho/lido" $'linha de depois\n' || reprova "o leitor leu: $(cat "$trabalho/lido")"
            ;;
        fifo_com_escritor)
            tem_texto <(cat "$execucao/funcionario.dat") $'linha de antes\n' || reprova "a linha do escritor se perdeu"
            wait "$outro_pid" || reprova "o escritor falhou"
            ;;
        esac
        if [ "$destino" = bloco ]; then
            losetup -d "$loop"
            cmp -s "$trabalho/bloco" "$trabalho/bloco.antes" || reprova "o dispositivo de bloco mudou"
        fi
        confere_status 1
        tem_texto "$saida" $'Erro ao abrir arquivo\n' || reprova "saída: $(cat "$saida")"
    done
    [ ${#pulados[@]} -eq 0 ] || pula "as outras linhas passaram; sem ${pulados[*]}"
    ;;

descritor_fechado)
    # Cada fluxo padrão fechado, e os três: o arquivo nunca fica no número de
    # um deles, e o texto que iria para um fluxo fechado se perde sem que
    # nada mais mude.
    # Sem a saída padrão, o código é 1 e só o erro padrão diz por quê, se o
    # tem.
    #   redirecionamentos | erro padrão esperado, ou "completa"
    e="Erro ao escrever na saída padrão"
    formas=("<&-|completa" "2>&-|completa" ">&-|$e" "<&- >&- 2>&-|")
    for linha in "${formas[@]}"; do
        IFS='|' read -r redirecionamentos erro_esperado <<<"$linha"
        limpa
        caso="descritor_fechado, $redirecionamentos"
        roda_com "$redirecionamentos"
        if [ "$erro_esperado" = completa ]; then
            confere_completa
            continue
        fi
        confere_status 1
        [ ! -s "$saida" ] || reprova "saída padrão: $(cat "$saida")"
        tem_texto "$erros" "${erro_esperado:+$erro_esperado$'\n'}" || reprova "erro padrão: $(cat "$erros")"
        confere_dados_completos
    done

    # Com a saída padrão fechada, o arquivo não pode ficar no descritor 1;
    # se não há como tirá-lo de lá, a execução para, e diz por quê.
    precisa strace
    caso="descritor_fechado, sem como sair do descritor 1"
    limpa
    poe_antigo
    roda_sem_saida "${sob_strace[@]}" -o /dev/null -e trace=fcntl,fcntl64 \
        -e inject=fcntl,fcntl64:error=EMFILE:when=1
    confere_status 1
    tem_texto "$erros" $'Erro ao abrir arquivo\n' || reprova "erro padrão: $(cat "$erros")"
    confere_intocado "a abertura falhou"
    ;;

sem_travas)
    # Um sistema de arquivos sem travas, de um tipo ou do outro, não impede a
    # execução; qualquer outro erro de uma trava a impede, na abertura. A
    # primeira chamada fcntl da execução é a trava de registro.
    precisa strace
    # chamada (fcntl64 em x86 de 32 bits) | erro | desfecho
    formas=(
        "flock|ENOLCK|completa" "flock|EOPNOTSUPP|completa" "flock|EIO|abertura" "flock|EINVAL|abertura"
        "fcntl,fcntl64|ENOLCK|completa" "fcntl,fcntl64|EOPNOTSUPP|completa"
        "fcntl,fcntl64|EIO|abertura" "fcntl,fcntl64|EINVAL|abertura"
    )
    for linha in "${formas[@]}"; do
        IFS='|' read -r chamada erro desfecho <<<"$linha"
        limpa
        poe_antigo
        caso="sem_travas, $chamada com $erro"
        roda "${sob_strace[@]}" -o "$trabalho/rastro" -e trace=flock,fcntl,fcntl64 \
            -e inject=$chamada:error=$erro:when=1
        primeira=$(grep -m 1 -E "^(${chamada/,/|})\(" "$trabalho/rastro")
        [[ $primeira == *LOCK_EX*$erro* || $primeira == *F_OFD_SETLK*$erro* ]] ||
            reprova "a falha não caiu na trava: $primeira"
        case $desfecho in
        completa) confere_completa ;;
        abertura) confere_falha "Erro ao abrir arquivo" ;;
        esac
    done
    ;;

travas)
    # Outro programa tem o arquivo, com uma trava de cada tipo: a execução diz
    # que espera e não mexe em nada enquanto isso; depois vai até o fim. Também
    # quando, enquanto ela espera, o arquivo é apagado ou outro é posto no
    # lugar: o arquivo sob o nome é o desta execução.
    precisa flock
    precisa python3
    for dono in flock lockf; do
        for mudanca in nenhuma apagado trocado; do
            limpa
            poe_antigo
            caso="travas, $dono, arquivo $mudanca"
            rm -f "$trabalho/solta" "$trabalho/pronto"
            mkfifo "$trabalho/solta"
            # O dono tem a trava até o fim da sua entrada.
            case $dono in
            flock) flock "$execucao/funcionario.dat" sh -c 'echo pronto >"$1"; cat >/dev/null' - "$trabalho/pronto" ;;
            lockf) python3 -c 'import fcntl, sys
arquivo = open(sys.argv[1], "r+")
fcntl.lockf(arquivo, fcntl.LOCK_EX)
open(sys.argv[2], "w").write("pronto\n")
sys.stdin.read()' "$execucao/funcionario.dat" "$trabalho/pronto" ;;
            esac <"$trabalho/solta" &
            dono_pid=$!
            exec 9>"$trabalho/solta"
            espera_texto "$trabalho/pronto" $'pronto\n' || reprova "o dono não travou o arquivo"
            (cd "$execucao" && exec timeout 30 "${padrao[@]}" "$programa") >"$saida" 2>"$erros" 9>&- &
            programa_pid=$!
            espera_texto "$erros" "$esperando" || reprova "não disse que espera: $(cat "$erros")"
            sleep 0.2
            cmp -s "$execucao/funcionario.dat" "$trabalho/antigo" || reprova "mexeu no arquivo travado"
            [ ! -s "$saida" ] || reprova "escreveu na saída enquanto esperava"
            case $mudanca in
            apagado) rm "$execucao/funcionario.dat" ;;
            trocado) printf 'outro\n' >"$trabalho/outro" && mv "$trabalho/outro" "$execucao/funcionario.dat" ;;
            esac
            exec 9>&-
            wait "$programa_pid"
            status=$?
            wait "$dono_pid"
            confere_completa_depois_de_esperar
        done
    done

    # Outro programa que espera, ou que quebra a espera desta execução:
    #   ordem_inversa  toma a trava de registro e, depois, a de flock: cada
    #                  lado com uma e esperando a outra seria um impasse
    #   lease          um lease de leitura (delegação do nfsd, oplock do
    #                  Samba), que ele solta um pouco depois de lhe pedirem
    #   trocas         põe outro arquivo travado sob o nome três vezes
    #                  enquanto a execução espera: o aviso sai uma vez só
    pulados=()
    for dono in ordem_inversa lease trocas; do
        limpa
        poe_antigo
        caso="travas, $dono"
        rm -f "$trabalho/pronto"
        python3 -c 'import fcntl, os, signal, sys, time
nome, pronto, dono = sys.argv[1:]
avisa = lambda: open(pronto, "w").write("pronto\n")
if dono == "ordem_inversa":
    arquivo = os.open(nome, os.O_RDWR)
    fcntl.lockf(arquivo, fcntl.LOCK_EX)
    avisa()
    time.sleep(0.5)
    fcntl.flock(arquivo, fcntl.LOCK_EX)
elif dono == "lease":
    pedido = []
    signal.signal(signal.SIGIO, lambda *_: pedido.append(1))
    arquivo = os.open(nome, os.O_RDONLY)
    try:
        fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_RDLCK)
    except OSError as erro:
        open(pronto, "w").write(f"sem lease: {erro}\n")
        sys.exit(0)
    avisa()
    for espera in range(2000):
        if pedido:
            break
        time.sleep(0.01)
    time.sleep(0.3)
    fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_UNLCK)
else:
    arquivo = os.open(nome, os.O_RDWR)
    fcntl.lockf(arquivo, fcntl.LOCK_EX)
    avisa()
    for troca in range(3):
        time.sleep(0.3)
        novo = os.open(nome + ".novo", os.O_RDWR | os.O_CREAT | os.O_TRUNC)
        fcntl.lockf(novo, fcntl.LOCK_EX)
        os.rename(nome + ".novo", nome)
        os.close(arquivo)
        arquivo = novo
    time.sleep(0.3)' "$execucao/funcionario.dat" "$trabalho/pronto" "$dono" &
        dono_pid=$!
        if ! espera_texto "$trabalho/pronto" $'pronto\n'; then
            wait "$dono_pid"
            grep -q '^sem lease' "$trabalho/pronto" 2>/dev/null || reprova "o dono não tomou o arquivo"
            pulados+=("o lease ($(cat "$trabalho/pronto"))")
            continue
        fi
        roda "${padrao[@]}"
        wait "$dono_pid" || reprova "o dono falhou"
        confere_completa_depois_de_esperar
    done
    [ ${#pulados[@]} -eq 0 ] || pula "as outras linhas passaram; sem ${pulados[*]}"
    ;;

rede)
    # Um sistema de arquivos FUSE com as travas do NFS e do SMB (flock é uma
    # trava de registro, por dono, na mesma tabela) e em que fechar a saída
    # acusa ENOSPC, como na cota cheia de um servidor.
    [ -n "${MODELO_DE_REDE:-}" ] || pula "sem o modelo de sistema de arquivos de rede (libfuse3-dev, numa compilação nativa)"
    [ -e /dev/fuse ] || pula "não há /dev/fuse"
    precisa flock
    precisa python3
    limpa
    montagem=$trabalho/rede
    mkdir "$montagem"
    "$MODELO_DE_REDE" "$montagem" saida.cheia 2>"$trabalho/modelo.log" &
    modelo_pid=$!
    desmonta() {
        umount "$montagem" 2>/dev/null || fusermount3 -u "$montagem" 2>/dev/null
        wait "$modelo_pid" 2>/dev/null
    }
    trap 'desmonta; { kill $(jobs -p) || true; } 2>/dev/null; rm -rf "$trabalho"' EXIT
    for ((i = 0; i < 250; i++)); do
        mountpoint -q "$montagem" && break
        kill -0 "$modelo_pid" 2>/dev/null || pula "o FUSE não monta aqui: $(cat "$trabalho/modelo.log")"
        sleep 0.02
    done
    mountpoint -q "$montagem" || pula "o FUSE não montou em 5 s"
    execucao=$montagem

    # Primeiro o modelo: o flock de um programa impede o lockf de outro.
    caso="rede, o modelo"
    : >"$execucao/funcionario.dat"
    flock -n "$execucao/funcionario.dat" python3 -c 'import fcntl, sys
try:
    fcntl.lockf(open(sys.argv[1], "r+"), fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.exit(0)
sys.exit(1)' "$execucao/funcionario.dat" || reprova "no modelo, flock e lockf não se veem"

    caso="rede, sozinha"
    roda timeout 5
    confere_completa

    # Outro programa tem o arquivo, com uma trava de cada tipo.
    for dono in flock lockf; do
        caso="rede, $dono"
        rm -f "$trabalho/pronto"
        case $dono in
        flock) flock "$execucao/funcionario.dat" sh -c 'echo pronto >"$1"; sleep 0.5' - "$trabalho/pronto" ;;
        lockf) python3 -c 'import fcntl, sys, time
arquivo = open(sys.argv[1], "r+")
fcntl.lockf(arquivo, fcntl.LOCK_EX)
open(sys.argv[2], "w").write("pronto\n")
time.sleep(0.5)' "$execucao/funcionario.dat" "$trabalho/pronto" ;;
        esac &
        dono_pid=$!
        espera_texto "$trabalho/pronto" $'pronto\n' || reprova "o dono não travou o arquivo"
        roda "${padrao[@]}"
        wait "$dono_pid"
        confere_completa_depois_de_esperar
    done

    # A saída padrão num arquivo cujo fechamento acusa ENOSPC.
    caso="rede, saída que não coube"
    (cd "$execucao" && timeout 20 "${padrao[@]}" bash -c 'exec "$0" >saida.cheia' "$programa") 2>"$erros"
    status=$?
    confere_status 1
    tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
    confere_dados_completos
    ;;

limite_de_tamanho)
    precisa prlimit
    # Limites que param a escrita no primeiro registro, no meio dos cinco
    # primeiros, logo depois deles e no meio do sexto; SIGXFSZ na ação padrão.
    for limite in 0 100 300 440 500; do
        limpa
        roda "${padrao[@]}" prlimit --fsize="$limite"
        caso="limite de $limite bytes"
        confere_falha "Erro ao gravar arquivo"
        [ "$(tamanho "$execucao/funcionario.dat")" -le "$limite" ] || reprova "arquivo além do limite $limite"
    done
    ;;

saida_padrao)
    # A saída padrão cheia, fechada ou um cano sem leitor, com buffer e sem:
    # sem buffer, cada pedaço de texto falha na hora, não só na descarga
    # final. SIGPIPE na ação padrão.
    [ -e /dev/full ] || pula "não há /dev/full"
    precisa python3
    [ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"
    for destino in cheia fechada cano_sem_leitor; do
        for buffer in com sem; do
            limpa
            antes=("${padrao[@]}")
            [ "$buffer" = sem ] && antes+=(LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER")
            case $destino in
            cheia) roda_com '>/dev/full' ;;
            fechada) roda_sem_saida "${antes[@]}" ;;
            cano_sem_leitor)
                (cd "$execucao" && python3 -c 'import os, subprocess, sys
leitura, escrita = os.pipe()
os.close(leitura)
sys.exit(subprocess.run(sys.argv[1:], stdout=escrita).returncode)' "${antes[@]}" "$programa" 2>"$erros")
                status=$?
                ;;
            esac
            caso="saida_padrao, $destino, $buffer buffer"
            confere_status 1
            confere_dados_completos
            tem_texto "$erros" $'Erro ao escrever na saída padrão\n' || reprova "erro padrão: $(cat "$erros")"
        done
    done
    ;;

console_no_arquivo)
    # Um fluxo do console é o próprio arquivo de dados, por vários caminhos: o
    # programa não mexe no arquivo, não escreve nada nele e diz por quê no
    # outro fluxo, se este não é também o arquivo. Com >, o shell já esvaziou
    # o arquivo antes de o programa começar.
    s="A saída padrão é o próprio funcionario.dat"
    e="O erro padrão é o próprio funcionario.dat"
    # Uma linha com o texto $2, ou nada se $2 é vazio.
    tem_linha() { tem_texto "$1" "${2:+$2$'\n'}"; }
    # redirecionamentos | saída padrão esperada | erro padrão esperado | arquivo
    formas=(
        ">funcionario.dat||$s|vazio"
        ">>funcionario.dat||$s|antigo"
        "1<>funcionario.dat||$s|antigo"
        "2>funcionario.dat|$e||vazio"
        "2>>funcionario.dat|$e||antigo"
        "2<>funcionario.dat|$e||antigo"
        "1<>funcionario.dat 2>&1|||antigo"
        ">>funcionario.dat 2>&1|||antigo"
        ">&- 2>>funcionario.dat|||antigo"
        ">/dev/full 2<>funcionario.dat|||antigo"
        ">>saida.log 2>>saida.log|||antigo"
        "link_fisico||$s|antigo"
        "link_para_stdout||$s|link"
    )
    for linha in "${formas[@]}"; do
        IFS='|' read -r redirecionamentos saida_esperada erro_esperado arquivo <<<"$linha"
        limpa
        poe_antigo
        caso="console_no_arquivo, $redirecionamentos"
        case $redirecionamentos in
        link_fisico) ln "$execucao/funcionario.dat" "$execucao/saida.log" && roda_com '>>saida.log' ;;
        link_para_stdout)
            ln -sf /dev/stdout "$execucao/funcionario.dat" && roda_com '>>saida.log'
            [ ! -s "$execucao/saida.log" ] || reprova "o programa escreveu na saída"
            ;;
        *saida.log*) ln "$execucao/funcionario.dat" "$execucao/saida.log" && roda_com "$redirecionamentos" ;;
        *) roda_com "$redirecionamentos" ;;
        esac
        confere_status 1
        tem_linha "$saida" "$saida_esperada" || reprova "saída padrão: $(cat "$saida")"
        tem_linha "$erros" "$erro_esperado" || reprova "erro padrão: $(cat "$erros")"
        case $arquivo in
        vazio) [ ! -s "$execucao/funcionario.dat" ] || reprova "o programa escreveu no arquivo" ;;
        antigo) confere_intocado "o fluxo era o arquivo" ;;
        esac
    done

    # A abertura falha (um arquivo só de escrita, que o usuário não pode ler)
    # e o fluxo é o arquivo: a mensagem só vai para onde não cai nele.
    usuario=()
    if [ "$(id -u)" -eq 0 ]; then
        precisa setpriv
        usuario=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        "${usuario[@]}" test -x "$trabalho/funcionario" || pula "o usuário 65534 não alcança $trabalho"
    fi
    a="Erro ao abrir arquivo"
    for linha in ">>funcionario.dat||$a" "2>>funcionario.dat|$a|" ">>funcionario.dat 2>&1||"; do
        IFS='|' read -r redirecionamentos saida_esperada erro_esperado <<<"$linha"
        limpa
        poe_antigo
        caso="console_no_arquivo, sem leitura, $redirecionamentos"
        chmod 200 "$execucao/funcionario.dat"
        [ ${#usuario[@]} -gt 0 ] && chown 65534:65534 "$execucao/funcionario.dat"
        (cd "$execucao" && "${usuario[@]}" bash -c "exec timeout 20 \"\$0\" $redirecionamentos" "$programa") \
            >"$saida" 2>"$erros"
        status=$?
        chmod 600 "$execucao/funcionario.dat"
        confere_status 1
        tem_linha "$saida" "$saida_esperada" || reprova "saída padrão: $(cat "$saida")"
        tem_linha "$erros" "$erro_esperado" || reprova "erro padrão: $(cat "$erros")"
        confere_intocado "a abertura falhou"
    done
    ;;

tee_no_arquivo)
    # A saída vai, por um cano, para o fim do próprio arquivo: as listagens
    # mostram só os registros que a execução gravou e terminam.
    [ -n "${BIBLIOTECA_SEM_BUFFER:-}" ] || pula "sem a biblioteca que tira o buffer da saída"
    limpa
    (cd "$execucao" && timeout 20 env LD_PRELOAD="$BIBLIOTECA_SEM_BUFFER" "$programa" 2>"$erros" |
        tee -a funcionario.dat >"$saida"
        exit "${PIPESTATUS[0]}")
    status=$?
    confere_status 0
    cmp -s "$saida" "$saida_completa" || reprova "a saída difere da execução normal"
    cmp -s -n 528 "$execucao/funcionario.dat" "$dados_finais" || reprova "os registros diferem dos esperados"
    ;;

sincronizacao)
    # fsync falha, com qualquer erro: os dados podem não ter chegado ao disco.
    precisa strace
    for erro in EIO EROFS EINVAL; do
        limpa
        roda "${sob_strace[@]}" -o /dev/null -e trace=fsync -e inject=fsync:error=$erro
        caso="sincronizacao, $erro"
        confere_falha "Erro ao gravar arquivo"
        head -c -24 "$saida" | cmp -s - "$saida_completa" || reprova "a saída não é a completa mais a mensagem"
    done
    ;;

arquivos_grandes)
    # Arquivos de mais de 2 GiB (esparsos): um funcionario.dat antigo e o
    # arquivo em que a saída padrão é acrescentada. Nas compilações de 32 bits,
    # só com posições de 64 bits.
    limpa
    truncate -s 3G "$execucao/funcionario.dat" 2>/dev/null || pula "não se pode criar um arquivo esparso de 3 GiB"
    roda
    caso="arquivos_grandes, funcionario.dat de 3 GiB"
    confere_completa
    limpa
    truncate -s 3G "$trabalho/grande.log"
    roda_com '>>"$trabalho/grande.log"'
    caso="arquivos_grandes, saída acrescentada a 3 GiB"
    confere_status 0
    [ "$(tamanho "$trabalho/grande.log")" -eq $((3 * 1024 * 1024 * 1024 + $(tamanho "$saida_completa"))) ] ||
        reprova "grande.log com $(tamanho "$trabalho/grande.log") bytes"
    tail -c "$(tamanho "$saida_completa")" "$trabalho/grande.log" | cmp -s - "$saida_completa" ||
        reprova "a saída acrescentada difere da execução normal"
    confere_dados_completos
    rm -f "$trabalho/grande.log"
    ;;

lado_a_lado)
    # Execuções simultâneas no mesmo diretório: cada uma tem o arquivo só
    # para si, e todas terminam como a execução normal (a que esperou diz
    # que esperou).
    execucoes=10
    for rodada in 1 2 3 4 5; do
        limpa
        for ((i = 1; i <= execucoes; i++)); do
            (cd "$execucao" && timeout 60 "$programa" >"$trabalho/saida.$i" 2>"$trabalho/erros.$i"
                echo $? >"$trabalho/status.$i") &
        done
        wait
        for ((i = 1; i <= execucoes; i++)); do
            caso="lado_a_lado, rodada $rodada, execução $i"
            [ "$(cat "$trabalho/status.$i")" = 0 ] || reprova "código de saída $(cat "$trabalho/status.$i")"
            cmp -s "$trabalho/saida.$i" "$saida_completa" || reprova "a saída difere da execução normal"
            [ ! -s "$trabalho/erros.$i" ] || tem_texto "$trabalho/erros.$i" "$esperando" ||
                reprova "erro padrão: $(cat "$trabalho/erros.$i")"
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
        poe_antigo
        roda env LD_PRELOAD="$falha_de_memoria" FALHA_NA_ALOCACAO=$n
        caso="memoria, alocação $n de $alocacoes"
        confere_desfecho
        case $status:$mensagem in
        0: | "1:Erro ao abrir arquivo" | "1:Memória insuficiente") ;;
        *) reprova "código $status com \"$mensagem\"" ;;
        esac
        echo "$caso: status $status"
    done
    ;;

*) reprova "caso desconhecido" ;;
esac
echo "ok: $1"
