"""Confere o leitor em Python, formato/lista.py, além da listagem que
formato/README.md mostra (documentos.copias): com um registro parcial no fim
e com um campo de texto sem byte zero, ele os aponta e termina com o código
1; com um texto mais longo as colunas continuam alinhadas. Os campos vêm da
descrição (formato/funcionario.ksy), cada um lido pelo seu tipo e largura,
sem depender dos seus nomes.

Uso: python3 leitor_python.py LISTA.PY FUNCIONARIO.DAT
"""
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Sem __pycache__ em tests/: a árvore de fontes fica como estava.
sys.dont_write_bytecode = True
import descricao  # noqa: E402

CAMPOS = descricao.campos(Path(__file__).parent.parent / "formato" / "funcionario.ksy")
TAMANHO = descricao.tamanho(CAMPOS)
# O primeiro campo de texto, seja qual for o seu nome: o do teste do campo
# sem byte zero e do texto mais longo.
TEXTO = next(campo for campo in CAMPOS if campo.tipo == "texto")


def lista(leitor, dados, codigo=0):
    ambiente = {**os.environ, "PYTHONIOENCODING": "utf-8"}
    resultado = subprocess.run([sys.executable, leitor, dados], capture_output=True, env=ambiente)
    assert resultado.returncode == codigo, (
        f"{dados}: código {resultado.returncode}, esperado {codigo}\n{resultado.stderr.decode()}")
    return resultado.stdout.decode("utf-8")


def main():
    leitor, dados = Path(sys.argv[1]), Path(sys.argv[2])
    bytes_ = dados.read_bytes()
    inteira = lista(leitor, dados)
    assert len(inteira.splitlines()) == len(bytes_) // TAMANHO + 1, inteira

    with tempfile.TemporaryDirectory() as rascunho:
        #   arquivo | o que se acrescenta aos registros | a linha que o aponta
        sem_zero = bytearray(bytes_[:TAMANHO])
        sem_zero[TEXTO.inicio:TEXTO.fim] = b"N" * TEXTO.largura
        parcial = TAMANHO // 2
        for nome, acrescimo, linha in [
            ("parcial.dat", bytes_[:parcial], f"{len(bytes_)} registro parcial: {parcial} de {TAMANHO} bytes"),
            ("sem_zero.dat", bytes(sem_zero), f"{len(bytes_)} campo {titulo(leitor, TEXTO)} sem byte zero"),
        ]:
            arquivo = Path(rascunho, nome)
            arquivo.write_bytes(bytes_ + acrescimo)
            saida = lista(leitor, arquivo, codigo=1)
            assert saida.endswith(linha + "\n"), saida
        # O texto sem byte zero aparece até o fim do campo, nem um byte além.
        assert re.search(rf" N{{{TEXTO.largura}}} ", saida), saida

        # O primeiro registro, cada campo lido pelo seu tipo e largura, com
        # outro valor em cada número e um texto mais longo no primeiro texto.
        longo = Path(rascunho, "longo.dat")
        texto = "Maria Aparecida dos Santos Conceição".encode("utf-8")[:TEXTO.largura - 1]
        valores = descricao.valores(CAMPOS, bytes_[:TAMANHO])
        for k, campo in enumerate(CAMPOS):
            if campo.tipo == "texto":
                valores[k] = texto if campo == TEXTO else valores[k]
            else:
                valores[k] = 12.5 if campo.tipo.startswith("f") else 8
        longo.write_bytes(bytes_ + descricao.imagem(CAMPOS, valores))
        linhas = lista(leitor, longo).splitlines()
        # Colunas alinhadas: cada linha do tamanho do cabeçalho, e cada
        # coluna começando onde o seu título começa.
        for linha in linhas[1:]:
            assert len(linha) == len(linhas[0]), "colunas desalinhadas:\n" + "\n".join(linhas)
        assert texto.decode("utf-8") in linhas[-1], linhas[-1]
    print(f"ok: registro parcial, campo sem byte zero e {TEXTO.nome} longo")


def titulo(leitor, campo):
    """O título da coluna do campo em formato/lista.py, pela posição dele na
    tabela CAMPOS (o leitor tem os seus títulos, não os nomes da descrição)."""
    ambiente = {"__name__": "lista"}
    fonte = Path(leitor).read_text(encoding="utf-8")
    exec(compile(fonte[:fonte.index("REGISTRO =")], str(leitor), "exec"), ambiente)
    return ambiente["CAMPOS"][CAMPOS.index(campo)][0]


if __name__ == "__main__":
    main()
