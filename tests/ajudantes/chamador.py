#!/usr/bin/env python3
"""Quem chama a execução com o arquivo travado, nos testes de falha.

Uso: chamador.py FORMA ARQUIVO PRONTO SAIDA N COMANDO...
     chamador.py lease_no_exec SINAL COMANDO...

Abre ARQUIVO, trava-o do jeito FORMA e começa, todas de uma vez, N
execuções de COMANDO no diretório do arquivo, cada uma herdando o descritor
travado; a execução i escreve em SAIDA.i e SAIDA.i.erros. Então escreve
"pronto" e uma quebra de linha em PRONTO, espera o fim da entrada padrão e
solta o arquivo (fecha o seu descritor). Por fim espera cada execução e
escreve o código de saída dela em SAIDA.i.status (124 se ela não terminou em
60 s, o prazo de toda execução nos casos, e foi morta). Nada fica entre este
processo e COMANDO (um timeout(1) no meio teria uma cópia do descritor, e a
trava com ela).

  flock_e_ofd  a trava de flock(2) e a OFD de fcntl(2), no mesmo arquivo aberto
  flock        só a de flock(2)
  lockf        a trava de registro de lockf(3), que é do processo
  solto        flock_e_ofd, mas fecha o seu descritor logo depois de começá-las,
               sem esperar a entrada: a trava fica só nas cópias herdadas
  morto        roda `flock ARQUIVO COMANDO` (N = 1) e, quando a execução escreve
               no erro padrão (o aviso de que espera, que o teste confere), mata o
               flock(1) com SIGKILL; como subreaper, recolhe a execução órfã
  lease        um lease de leitura (N = 1); fecha o seu descritor antes que a
               execução comece de fato (ela espera uma linha na entrada, que só
               vem depois): o lease fica só na cópia herdada. Onde não há
               leases, escreve em PRONTO "sem lease: " e o erro

Com lease_no_exec, abre funcionario.dat do diretório atual, toma um lease de
leitura, com o aviso do núcleo no sinal SINAL (F_SETSIG; SIGIO, o padrão,
sem ele) na ação padrão, e dá lugar (exec) a COMANDO, que herda o
descritor: o dono do lease passa a ser a execução. Onde não há leases, diz
"sem lease: " e o erro no erro padrão e sai com 77.
"""
import ctypes
import fcntl
import os
import signal
import struct
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
# Segundos: só uma execução que espera para sempre chega a eles.
PRAZO = 60


def avisa(pronto, texto="pronto"):
    with open(pronto, "w") as arquivo:
        arquivo.write(texto + "\n")


def trava_ofd(descritor):
    # struct flock: l_type, l_whence, l_start, l_len, l_pid; o arquivo inteiro.
    inteiro = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
    fcntl.fcntl(descritor, fcntl.F_OFD_SETLK, inteiro)


def comeca(comando, diretorio, saida, i, herdados=(), entrada=subprocess.DEVNULL):
    with open(f"{saida}.{i}", "wb") as fora, open(f"{saida}.{i}.erros", "wb") as erros:
        return subprocess.Popen(comando, cwd=diretorio, stdin=entrada, stdout=fora,
                                stderr=erros, pass_fds=herdados)


def espera(execucao):
    try:
        return execucao.wait(timeout=PRAZO)
    except subprocess.TimeoutExpired:
        execucao.kill()
        execucao.wait()
        return 124


def escreve_status(saida, i, codigo):
    with open(f"{saida}.{i}.status", "w") as arquivo:
        arquivo.write(f"{codigo}\n")


def morto(nome, pronto, saida, comando):
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    flock = comeca(["flock", nome] + comando, os.path.dirname(nome), saida, 1)
    avisa(pronto)
    # Até a execução dizer que espera, por mais que a máquina a atrase.
    fim = time.monotonic() + PRAZO
    while time.monotonic() < fim:
        if os.path.getsize(f"{saida}.1.erros") > 0:
            break
        time.sleep(0.01)
    flock.send_signal(signal.SIGKILL)
    flock.wait()
    # A execução, agora filha deste processo.
    signal.alarm(PRAZO)
    _, estado = os.wait()
    escreve_status(saida, 1, os.waitstatus_to_exitcode(estado))


def lease(nome, pronto, saida, comando):
    # O pedido de quebra do lease vem a este processo, que o tomou.
    signal.signal(signal.SIGIO, signal.SIG_IGN)
    descritor = os.open(nome, os.O_RDONLY)
    try:
        fcntl.fcntl(descritor, fcntl.F_SETLEASE, fcntl.F_RDLCK)
    except OSError as erro:
        avisa(pronto, f"sem lease: {erro}")
        return
    depois = ["sh", "-c", 'read -r _ && exec "$@" </dev/null', "sh"] + comando
    execucao = comeca(depois, os.path.dirname(nome), saida, 1, (descritor,), subprocess.PIPE)
    os.close(descritor)
    execucao.stdin.write(b"vai\n")
    execucao.stdin.close()
    avisa(pronto)
    escreve_status(saida, 1, espera(execucao))


def lease_no_exec(nome_do_sinal, comando):
    descritor = os.open("funcionario.dat", os.O_RDONLY)
    os.set_inheritable(descritor, True)
    # SIGIO, SIGUSR1, SIGRTMIN+1.
    base, _, mais = nome_do_sinal.partition("+")
    sinal = getattr(signal, base) + int(mais or 0)
    if sinal != signal.SIGIO:
        fcntl.fcntl(descritor, fcntl.F_SETSIG, sinal)
    try:
        fcntl.fcntl(descritor, fcntl.F_SETLEASE, fcntl.F_RDLCK)
    except OSError as erro:
        print(f"sem lease: {erro}", file=sys.stderr)
        sys.exit(77)
    signal.signal(sinal, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
    os.execvp(comando[0], comando)


def main():
    if sys.argv[1] == "lease_no_exec":
        lease_no_exec(sys.argv[2], sys.argv[3:])
    forma, nome, pronto, saida, n = sys.argv[1:6]
    comando = sys.argv[6:]
    if forma == "morto":
        morto(nome, pronto, saida, comando)
        return
    if forma == "lease":
        lease(nome, pronto, saida, comando)
        return
    descritor = os.open(nome, os.O_RDWR)
    if forma == "lockf":
        fcntl.lockf(descritor, fcntl.LOCK_EX)
    elif forma in ("flock", "flock_e_ofd", "solto"):
        fcntl.flock(descritor, fcntl.LOCK_EX)
        if forma != "flock":
            trava_ofd(descritor)
    else:
        sys.exit(f"chamador.py: forma desconhecida: {forma}")
    execucoes = [comeca(comando, os.path.dirname(nome), saida, i, (descritor,))
                 for i in range(1, int(n) + 1)]
    if forma == "solto":
        os.close(descritor)
    avisa(pronto)
    if forma != "solto":
        sys.stdin.read()
        os.close(descritor)
    for i, execucao in enumerate(execucoes, 1):
        escreve_status(saida, i, espera(execucao))


main()
