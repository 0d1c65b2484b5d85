#!/usr/bin/env python3
"""Troca, sem parar, o que um nome leva: um FIFO e um arquivo comum, um de
cada vez, nos testes de falha.

Uso: troca.py NOME FIFO COMUM PARA [link]

Põe sob NOME, alternando, o FIFO e o arquivo comum (por links físicos,
cada troca um rename atômico; com "link", um link simbólico para o FIFO no
lugar do link físico), até o arquivo PARA existir, por 110 s no máximo.
Quantas trocas fez fica em PARA.trocas, posto no lugar por um rename depois
da primeira e a cada 16: quem o lê vê um número inteiro, e vê-lo é saber
que as trocas começaram.
"""
import os
import sys
import time

nome, fifo, comum, para = sys.argv[1:5]
simbolico = len(sys.argv) > 5 and sys.argv[5] == "link"
rascunho = nome + ".troca"


def conta(trocas):
    with open(para + ".trocas.novo", "w") as saida:
        saida.write(f"{trocas}\n")
    os.replace(para + ".trocas.novo", para + ".trocas")


trocas = 0
fim = time.monotonic() + 110
while not os.path.exists(para) and time.monotonic() < fim:
    for origem in (fifo, comum):
        if origem == fifo and simbolico:
            os.symlink(os.path.abspath(fifo), rascunho)
        else:
            os.link(origem, rascunho)
        os.rename(rascunho, nome)
        trocas += 1
        if trocas % 16 == 1:
            conta(trocas)
        # O processador, entre as trocas, para quem mais o quer: numa máquina
        # de poucos núcleos as execuções também andam.
        os.sched_yield()
conta(trocas)
