"""Lista os registros de um funcionario.dat; aponta um registro parcial no fim
e um campo de texto sem o seu byte zero, e então termina com o código 1.

Uso: python3 formato/lista.py [FUNCIONARIO.DAT]
"""
import struct
import sys

# Os campos, na ordem do arquivo: o título da coluna e o formato do struct
# (b, h, i, q: inteiros de 1, 2, 4 e 8 bytes com sinal, e B, H, I, Q sem;
# f, binary32; d, binary64; Ns, texto de N bytes), little-endian e sem nada
# entre os campos.
CAMPOS = (("cód", "i"), ("nome", "50s"), ("cpf", "15s"), ("nascimento", "11s"), ("salário", "d"))
REGISTRO = struct.Struct("<" + "".join(formato for _, formato in CAMPOS))


def coluna(valor):
    """O texto de um campo: os bytes até o primeiro zero (ou o fim do campo),
    em UTF-8; o salário com duas casas."""
    if isinstance(valor, bytes):
        return valor.split(b"\0", 1)[0].decode("utf-8", errors="replace")
    return f"{valor:.2f}" if isinstance(valor, float) else str(valor)


with open(sys.argv[1] if len(sys.argv) > 1 else "funcionario.dat", "rb") as arquivo:
    dados = arquivo.read()
inteiros, resto = divmod(len(dados), REGISTRO.size)
linhas = [("byte", *(titulo for titulo, _ in CAMPOS))]
problemas = []
for k in range(inteiros):
    valores = REGISTRO.unpack_from(dados, k * REGISTRO.size)
    linhas.append((str(k * REGISTRO.size), *map(coluna, valores)))
    problemas += [f"{k * REGISTRO.size} campo {titulo} sem byte zero"
                  for (titulo, _), valor in zip(CAMPOS, valores)
                  if isinstance(valor, bytes) and b"\0" not in valor]
# Cada coluna tão larga quanto o seu texto mais largo; os números à direita.
larguras = [max(len(linha[i]) for linha in linhas) for i in range(len(linhas[0]))]
a_direita = (True, *(not formato.endswith("s") for _, formato in CAMPOS))
for linha in linhas:
    print(" ".join(campo.rjust(largura) if direita else campo.ljust(largura)
                   for campo, largura, direita in zip(linha, larguras, a_direita)))
if resto:
    problemas.append(f"{inteiros * REGISTRO.size} registro parcial: {resto} de {REGISTRO.size} bytes")
for problema in problemas:
    print(problema)
sys.exit(1 if problemas else 0)
