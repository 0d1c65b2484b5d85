#!/usr/bin/env python3
"""Outro programa que tem o arquivo, de um jeito TIPO, nos testes de falha.

Uso: dono.py TIPO ARQUIVO PRONTO [SEGUNDOS]

Toma o arquivo e então escreve "pronto" e uma quebra de linha em PRONTO:

  flock          a trava de flock(2), até a entrada padrão terminar
  flock_partilhado  a trava de flock(2) partilhada (LOCK_SH), do mesmo jeito
  lockf          a trava de registro de lockf(3), até a entrada padrão terminar
  ordem_inversa  a trava de registro; meio segundo depois, também a de flock,
                 esperando por ela; sai com as duas
  lease          um lease de leitura, que solta 0,3 s (ou SEGUNDOS) depois de
                 lhe pedirem; com SEGUNDOS "fim", quando, depois do pedido, a
                 entrada padrão termina
  lease_de_novo  um lease de leitura que, a cada pedido, solta e toma de novo
                 logo em seguida, por 10 s desde o primeiro; escreve então em
                 PRONTO.fim "esperou" se soltou para quem esperava no núcleo,
                 "entrou sem esperar" se outro abriu o arquivo entre o soltar e
                 o tomar de novo, ou "desistiu". O fim da entrada padrão o faz
                 parar antes
  trocas         a trava de registro; põe outro arquivo travado sob o nome três
                 vezes, de 0,15 em 0,15 s

Onde o sistema de arquivos não dá leases (ou, para lease_de_novo, não há
/proc/locks), escreve em PRONTO "sem lease: " e o motivo, e sai com 0.
"""
import fcntl
import os
import select
import signal
import sys
import time


def avisa(pronto, texto="pronto"):
    with open(pronto, "w") as arquivo:
        arquivo.write(texto + "\n")


def toma_lease(nome, pronto):
    """Um lease de leitura, e a lista que recebe um item a cada pedido."""
    pedido = []
    signal.signal(signal.SIGIO, lambda *_: pedido.append(1))
    arquivo = os.open(nome, os.O_RDONLY)
    try:
        fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_RDLCK)
    except OSError as erro:
        avisa(pronto, f"sem lease: {erro}")
        sys.exit(0)
    avisa(pronto)
    return arquivo, pedido


def quebra_no_nucleo(arquivo):
    """Diz, em até 0,1 s, se alguém espera no núcleo que o lease seja solto.

    Em /proc/locks, quem espera vem logo abaixo do lease, com "->" e BREAKER;
    uma abertura com O_NONBLOCK quebra o lease sem esperar e não aparece.
    """
    inode = f":{os.fstat(arquivo).st_ino} "

    def quebra():
        for _ in range(100):
            with open("/proc/locks") as travas:
                linhas = travas.read().splitlines()
            leases = {linha.split(":")[0] for linha in linhas if " LEASE " in linha and inode in linha}
            if any(linha.split(":")[0] in leases and "-> LEASE" in linha and "BREAKER" in linha
                   for linha in linhas):
                return True
            time.sleep(0.001)
        return False

    return quebra


def main():
    tipo, nome, pronto = sys.argv[1:4]
    ate_o_fim = sys.argv[4:] == ["fim"]
    segundos = float(sys.argv[4]) if len(sys.argv) > 4 and not ate_o_fim else 0.3
    if tipo in ("flock", "lockf", "flock_partilhado"):
        arquivo = os.open(nome, os.O_RDWR)
        if tipo == "flock_partilhado":
            fcntl.flock(arquivo, fcntl.LOCK_SH)
        else:
            (fcntl.flock if tipo == "flock" else fcntl.lockf)(arquivo, fcntl.LOCK_EX)
        avisa(pronto)
        sys.stdin.read()
    elif tipo == "ordem_inversa":
        arquivo = os.open(nome, os.O_RDWR)
        fcntl.lockf(arquivo, fcntl.LOCK_EX)
        avisa(pronto)
        time.sleep(0.5)
        fcntl.flock(arquivo, fcntl.LOCK_EX)
    elif tipo == "lease":
        arquivo, pedido = toma_lease(nome, pronto)
        for _ in range(2000):
            if pedido:
                break
            time.sleep(0.01)
        if ate_o_fim:
            sys.stdin.read()
        else:
            time.sleep(segundos)
        fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_UNLCK)
    elif tipo == "lease_de_novo":
        if not os.access("/proc/locks", os.R_OK):
            avisa(pronto, "sem lease: sem /proc/locks, que mostra quem espera por ele")
            sys.exit(0)
        arquivo, pedido = toma_lease(nome, pronto)
        quebra = quebra_no_nucleo(arquivo)
        fim = None
        desfecho = "desistiu"
        while fim is None or time.monotonic() < fim:
            if select.select([sys.stdin], [], [], 0)[0] and not os.read(sys.stdin.fileno(), 1):
                break
            if pedido:
                # O prazo conta do primeiro pedido, não da partida da
                # execução, que uma máquina ocupada atrasa.
                fim = fim or time.monotonic() + 10
                pedido.clear()
                esperou = quebra()
                fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_UNLCK)
                if esperou:
                    desfecho = "esperou"
                    break
                # Falha se outro programa já tem o arquivo aberto para
                # gravar: entrou entre o soltar e o tomar de novo.
                try:
                    fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_RDLCK)
                except OSError:
                    desfecho = "entrou sem esperar"
                    break
            time.sleep(0.001)
        else:
            fcntl.fcntl(arquivo, fcntl.F_SETLEASE, fcntl.F_UNLCK)
        avisa(pronto + ".fim", desfecho)
    elif tipo == "trocas":
        arquivo = os.open(nome, os.O_RDWR)
        fcntl.lockf(arquivo, fcntl.LOCK_EX)
        avisa(pronto)
        for _ in range(3):
            time.sleep(0.15)
            novo = os.open(nome + ".novo", os.O_RDWR | os.O_CREAT | os.O_TRUNC)
            fcntl.lockf(novo, fcntl.LOCK_EX)
            os.rename(nome + ".novo", nome)
            os.close(arquivo)
            arquivo = novo
        time.sleep(0.15)
    else:
        sys.exit(f"dono.py: tipo desconhecido: {tipo}")


main()
