"""Lista os registros de um funcionario.dat e aponta um registro parcial no fim.

Uso: python3 formato/lista.py [FUNCIONARIO.DAT]
"""
import struct
import sys

# Código, nome, CPF, data de nascimento e salário, little-endian e sem nada
# entre os campos: 4 + 50 + 15 + 11 + 8 = 88 bytes.
REGISTRO = struct.Struct("<i50s15s11sd")


def texto(campo):
    """Os bytes do campo até o primeiro zero, em UTF-8."""
    return campo.split(b"\0", 1)[0].decode("utf-8")


with open(sys.argv[1] if len(sys.argv) > 1 else "funcionario.dat", "rb") as arquivo:
    dados = arquivo.read()
inteiros, resto = divmod(len(dados), REGISTRO.size)
linhas = [("byte", "cód", "nome", "cpf", "nascimento", "salário")]
for k in range(inteiros):
    codigo, nome, cpf, nascimento, salario = REGISTRO.unpack_from(dados, k * REGISTRO.size)
    linhas.append((str(k * REGISTRO.size), str(codigo), texto(nome), texto(cpf),
                   texto(nascimento), f"{salario:.2f}"))
# Cada coluna tão larga quanto o seu texto mais largo; os números à direita.
larguras = [max(len(linha[i]) for linha in linhas) for i in range(len(linhas[0]))]
a_direita = (True, True, False, False, False, True)
for linha in linhas:
    print(" ".join(campo.rjust(largura) if direita else campo.ljust(largura)
                   for campo, largura, direita in zip(linha, larguras, a_direita)))
if resto:
    print(f"{inteiros * REGISTRO.size} registro parcial: {resto} de {REGISTRO.size} bytes")
