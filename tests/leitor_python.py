"""Confere o leitor em Python, formato/lista.py, além da listagem que
formato/README.md mostra (documentos.copias): com um registro parcial no fim
e com um campo de texto sem byte zero, ele os aponta e termina com o código
1; com um nome mais longo as colunas continuam alinhadas.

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
NOME = next(campo for campo in CAMPOS if campo.nome == "nome")


def lista(leitor, dados, codigo=0):
    ambiente = {**os.environ, "PYTHONIOENCODING": "utf-8"}
    resultado = subprocess.run([sys.executable, leitor, dados], capture_output=True, env=ambiente)
    assert resultado.returncode == codigo, (
        f"{dados}: código {resultado.returncode}, esperado {codigo}\n{resultado.stderr.decode()}")
    return resultado.stdout.decode("utf-8")


def texto_de(registros, campo):
    """O texto do campo no primeiro registro, sem o byte zero e o que vem
    depois."""
    return registros[campo.inicio:campo.fim].split(b"\0", 1)[0]


def main():
    leitor, dados = Path(sys.argv[1]), Path(sys.argv[2])
    bytes_ = dados.read_bytes()
    inteira = lista(leitor, dados)
    assert len(inteira.splitlines()) == len(bytes_) // TAMANHO + 1, inteira

    with tempfile.TemporaryDirectory() as rascunho:
        #   arquivo | o que se acrescenta aos registros | a linha que o aponta
        nome_sem_zero = bytearray(bytes_[:TAMANHO])
        nome_sem_zero[NOME.inicio:NOME.fim] = b"N" * NOME.largura
        parcial = TAMANHO // 2
        for nome, acrescimo, linha in [
            ("parcial.dat", bytes_[:parcial], f"{len(bytes_)} registro parcial: {parcial} de {TAMANHO} bytes"),
            ("sem_zero.dat", bytes(nome_sem_zero), f"{len(bytes_)} campo nome sem byte zero"),
        ]:
            arquivo = Path(rascunho, nome)
            arquivo.write_bytes(bytes_ + acrescimo)
            saida = lista(leitor, arquivo, codigo=1)
            assert saida.endswith(linha + "\n"), saida
        # O nome sem byte zero aparece até o fim do campo, nem um byte além.
        assert re.search(rf" N{{{NOME.largura}}} ", saida), saida

        longo = Path(rascunho, "longo.dat")
        nome = "Maria Aparecida dos Santos Conceição".encode("utf-8")
        # Os textos do primeiro registro, com outro código, outro salário e
        # um nome mais longo.
        trocas = {"codigo": 8, "nome": nome, "salario": 12.5}
        registro = descricao.imagem(CAMPOS, [trocas.get(campo.nome) or texto_de(bytes_, campo)
                                             for campo in CAMPOS])
        longo.write_bytes(bytes_ + registro)
        linhas = lista(leitor, longo).splitlines()
        coluna_do_cpf = linhas[0].index("cpf")
        for linha in linhas[1:]:
            cpf = re.search(r"\d{3}\.\d{3}\.\d{3}-\d{2}", linha)
            assert cpf.start() == coluna_do_cpf, "colunas desalinhadas:\n" + "\n".join(linhas)
        seguinte = CAMPOS[CAMPOS.index(NOME) + 1]
        assert f"Maria Aparecida dos Santos Conceição {texto_de(bytes_, seguinte).decode()}" in linhas[-1], linhas[-1]
    print("ok: registro parcial, campo sem byte zero e nome longo")


if __name__ == "__main__":
    main()
