"""Roda o leitor em Python do README, como está escrito lá, sobre um
funcionario.dat do programa e confere a saída com a que o README mostra; e,
com um registro parcial de 40 bytes no fim, que ele o aponta.

Uso: python3 leitor_python.py README.md FUNCIONARIO.DAT
"""
import os
import subprocess
import sys
import tempfile
from pathlib import Path


def bloco_depois_de(texto, marca):
    """O conteúdo do bloco de código que vem logo depois da linha de marca."""
    resto = texto.split(marca + "\n", 1)[1]
    assert resto.startswith("```"), f"não há bloco de código depois de {marca}"
    return resto.split("\n", 1)[1].split("```\n", 1)[0]


def lista(leitor, dados):
    ambiente = {**os.environ, "PYTHONIOENCODING": "utf-8"}
    resultado = subprocess.run(
        [sys.executable, leitor, dados], capture_output=True, check=True, env=ambiente
    )
    return resultado.stdout.decode("utf-8")


def main():
    readme, dados = Path(sys.argv[1]).read_text(encoding="utf-8"), Path(sys.argv[2])
    codigo = bloco_depois_de(readme, "<!-- leitor em Python -->")
    esperada = bloco_depois_de(readme, "<!-- saída do leitor em Python -->")
    with tempfile.TemporaryDirectory() as rascunho:
        leitor = Path(rascunho, "lista.py")
        leitor.write_text(codigo, encoding="utf-8")
        saida = lista(leitor, dados)
        assert saida == esperada, f"saída do leitor:\n{saida}\nno README:\n{esperada}"

        parcial = Path(rascunho, "parcial.dat")
        parcial.write_bytes(dados.read_bytes() + dados.read_bytes()[:40])
        saida = lista(leitor, parcial)
        esperada += " 528 registro parcial: 40 de 88 bytes\n"
        assert saida == esperada, f"com um registro parcial:\n{saida}"
    print("ok: o leitor do README lista o arquivo e aponta o registro parcial")


if __name__ == "__main__":
    main()
