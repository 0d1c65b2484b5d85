"""Lista os registros de um funcionario.dat; aponta um registro parcial no fim
e um campo de texto sem o seu byte zero, e então termina com o código 1.

Uso: python3 formato/lista.py [FUNCIONARIO.DAT]
"""
import struct
import sys

# Código, nome, CPF, data de nascimento e salário, little-endian e sem nada
# entre os campos: 4 + 50 + 15 + 11 + 8 = 88 bytes.
REGISTRO = struct.Struct("<i50s15s11sd")
TEXTOS = ("nome", "cpf", "nascimento")


def texto(campo):
    """Os bytes do campo até o primeiro zero (ou o fim do campo), em UTF-8."""
    return campo.split(b"\0", 1)[0].decode("utf-8", errors="replace")


with open(sys.argv[1] if len(sys.argv) > 1 else "funcionario.dat", "rb") as arquivo:
    dados = arquivo.read()
inteiros, resto = divmod(len(dados), REGISTRO.size)
linhas = [("byte", "cód", "nome", "cpf", "nascimento", "salário")]
problemas = []
for k in range(inteiros):
    codigo, *campos, salario = REGISTRO.unpack_from(dados, k * REGISTRO.size)
    linhas.append((str(k * REGISTRO.size), str(codigo), *map(texto, campos), f"{salario:.2f}"))
    problemas += [f"{k * REGISTRO.size} campo {nome} sem byte zero"
                  for nome, campo in zip(TEXTOS, campos) if b"\0" not in campo]
# Cada coluna tão larga quanto o seu texto mais largo; os números à direita.
larguras = [max(len(linha[i]) for linha in linhas) for i in range(len(linhas[0]))]
a_direita = (True, True, False, False, False, True)
for linha in linhas:
    print(" ".join(campo.rjust(largura) if direita else campo.ljust(largura)
                   for campo, largura, direita in zip(linha, larguras, a_direita)))
if resto:
    problemas.append(f"{inteiros * REGISTRO.size} registro parcial: {resto} de {REGISTRO.size} bytes")
for problema in problemas:
    print(problema)
sys.exit(1 if problemas else 0)
