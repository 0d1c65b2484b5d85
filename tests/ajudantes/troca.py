#!/usr/bin/env python3
"""Troca, sem parar, o que um nome leva: um FIFO e um arquivo comum, um de
cada vez, nos testes de falha.

Uso: troca.py NOME FIFO COMUM PARA [link]

Põe sob NOME, alternando, o FIFO e o arquivo comum (por links físicos,
cada troca um rename atômico; com "link", um link simbólico para o FIFO no
lugar do link físico), até o arquivo PARA existir, por 30 s no máximo.
Escreve em PARA.trocas quantas trocas fez.
"""
import os
import sys
import time

nome, fifo, comum, para = sys.argv[1:5]
simbolico = len(sys.argv) > 5 and sys.argv[5] == "link"
rascunho = nome + ".troca"
trocas = 0
fim = time.monotonic() + 30
while not os.path.exists(para) and time.monotonic() < fim:
    for origem in (fifo, comum):
        if origem == fifo and simbolico:
            os.symlink(os.path.abspath(fifo), rascunho)
        else:
            os.link(origem, rascunho)
        os.rename(rascunho, nome)
        trocas += 1
        # O processador, entre as trocas, para quem mais o quer: numa máquina
        # de poucos núcleos as execuções também andam.
        os.sched_yield()
with open(para + ".trocas", "w") as saida:
    saida.write(f"{trocas}\n")
