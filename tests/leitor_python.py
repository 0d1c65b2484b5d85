"""Confere o leitor em Python, formato/lista.py: a saída que o README do
formato mostra é a que ele dá com o funcionario.dat do programa; com um
registro parcial no fim, ele o aponta; e com um nome mais longo as colunas
continuam alinhadas.

Uso: python3 leitor_python.py FORMATO/README.md LISTA.PY FUNCIONARIO.DAT
"""
import os
import re
import struct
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
    readme = Path(sys.argv[1]).read_text(encoding="utf-8")
    leitor, dados = Path(sys.argv[2]), Path(sys.argv[3])
    esperada = bloco_depois_de(readme, "<!-- saída do leitor em Python -->")
    saida = lista(leitor, dados)
    assert saida == esperada, f"saída do leitor:\n{saida}\nno README:\n{esperada}"

    with tempfile.TemporaryDirectory() as rascunho:
        parcial = Path(rascunho, "parcial.dat")
        parcial.write_bytes(dados.read_bytes() + dados.read_bytes()[:40])
        saida = lista(leitor, parcial)
        assert saida == esperada + "528 registro parcial: 40 de 88 bytes\n", saida

        longo = Path(rascunho, "longo.dat")
        nome = "Maria Aparecida dos Santos Conceição".encode("utf-8")
        registro = struct.pack("<i50s15s11sd", 8, nome, b"888.888.888-88", b"08/08/1980", 12.5)
        longo.write_bytes(dados.read_bytes() + registro)
        linhas = lista(leitor, longo).splitlines()
        coluna_do_cpf = linhas[0].index("cpf")
        for linha in linhas[1:]:
            cpf = re.search(r"\d{3}\.\d{3}\.\d{3}-\d{2}", linha)
            assert cpf.start() == coluna_do_cpf, "colunas desalinhadas:\n" + "\n".join(linhas)
        assert "Maria Aparecida dos Santos Conceição 888.888.888-88" in linhas[-1], linhas[-1]
    print("ok: a saída que o README mostra; registro parcial e nome longo")


if __name__ == "__main__":
    main()
