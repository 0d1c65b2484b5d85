#!/usr/bin/env python3
"""As cópias do que o programa diz, conferidas com ele: as mensagens (texto e
fluxo, na ordem) e o aviso de espera, na tabela do README, na página de
manual e na lista dos testes; a tabela do registro, no README e em
formato/README.md, com a do cabeçalho do módulo do registro; e as cópias da
execução nos documentos (o começo da saída, o hexdump do primeiro registro,
a listagem do leitor em Python), com a execução de tests/esperado/.

Uso: copias.py RAIZ_DO_REPOSITORIO
     copias.py --refaz RAIZ_DO_REPOSITORIO   refaz as cópias da execução e
                                             mostra a diferença; sai com 3 se
                                             alguma mudou
                                             (scripts/refaz_esperado.sh)
"""
import difflib
import os
import re
import struct
import subprocess
import sys

refaz = sys.argv[1] == "--refaz"
raiz = sys.argv[-1]
falhas = []
REFAZ = "scripts/refaz_esperado.sh"


def le(caminho):
    with open(f"{raiz}/{caminho}", encoding="utf-8") as arquivo:
        return arquivo.read()


def compara(onde, achado, esperado):
    if achado != esperado:
        falhas.append(f"{onde}:\n  tem      {achado}\n  esperado {esperado}")


codigo = le("src/falhas.h")
fluxos = {"saida_padrao": "saída", "erro_padrao": "erro"}
mensagens = [(texto, fluxos[fluxo]) for texto, fluxo in re.findall(
    r'constexpr Falha \w+\{"([^"]+)",\s*sistema::Fluxo::(\w+)', codigo)]
esperando = re.search(r'esperando_o_arquivo = "([^"]+)"', codigo).group(1)
if len(mensagens) < 2:
    sys.exit(f"src/falhas.h: não achei a lista das mensagens ({mensagens})")

readme = le("README.md")
compara("README.md, tabela das mensagens",
        re.findall(r"^\| `([^`]+)` \| (saída|erro) \|", readme, re.M), mensagens)
compara("README.md, aviso de espera",
        re.findall(r"```text\n(Esperando[^\n]*)\n```", readme), [esperando])

pagina = le("pacote/funcionario.1")
diagnosticos = pagina.split(".SH DIAGNÓSTICOS", 1)[1].split("\n.SH ", 1)[0]
compara("pacote/funcionario.1, DIAGNÓSTICOS",
        [(texto, fluxo) for texto, fluxo in re.findall(
            r"^\.TP\n\.B (.+)\n\((saída|erro) padrão\)", diagnosticos, re.M)], mensagens)
compara("pacote/funcionario.1, aviso de espera",
        re.findall(r"^\.RS\n(Esperando[^\n]*)\n\.RE", pagina, re.M), [esperando])

comum = le("tests/lib/execucao.sh")
lista = re.search(r"^mensagens=\(\n(.*?)\n\)", comum, re.M | re.S).group(1)
compara("tests/lib/execucao.sh, mensagens", re.findall(r'"([^"]+)"', lista),
        [texto for texto, _ in mensagens])
compara("tests/lib/execucao.sh, esperando",
        re.findall(r"^esperando=\$'([^\\]*)\\n'", comum, re.M), [esperando])

# A tabela do registro: deslocamento, largura e campo.
cabecalho = le("src/funcionario.h")
registro = re.findall(r"^//   (\d+) +(\d+) +(\w+) ", cabecalho, re.M)
if len(registro) != 5:
    sys.exit(f"src/funcionario.h: não achei a tabela do registro ({registro})")
for documento in ("README.md", "formato/README.md"):
    compara(f"{documento}, tabela do registro",
            re.findall(r"^\| (\d+) \| (\d+) \| `(\w+)` \|", le(documento), re.M), registro)


# As cópias da execução: cada uma entre "<!-- cópia da execução: NOME -->" e
# "<!-- fim -->" no seu documento, feita da execução de tests/esperado/.
saida = le("tests/esperado/saida.txt")
with open(f"{raiz}/tests/esperado/funcionario.dat", "rb") as arquivo:
    dados = arquivo.read()


def bloco_de_texto(texto):
    return f"```text\n{texto}```\n"


def comeco_da_saida():
    """As 12 primeiras linhas: os títulos e o primeiro registro."""
    return bloco_de_texto("".join(saida.splitlines(keepends=True)[:12]) + "...\n")


def hexdump(bytes_):
    """Como xxd -g 1."""
    linhas = []
    for inicio in range(0, len(bytes_), 16):
        pedaco = bytes_[inicio:inicio + 16]
        hexa = " ".join(f"{b:02x}" for b in pedaco)
        texto = "".join(chr(b) if 0x20 <= b < 0x7F else "." for b in pedaco)
        linhas.append(f"{inicio:08x}: {hexa:<47}  {texto}\n")
    return "".join(linhas)


def texto_do_campo(campo):
    return campo.split(b"\0", 1)[0].decode("utf-8")


def primeiro_registro():
    codigo, nome, cpf, nascimento, salario = struct.unpack_from("<i50s15s11sd", dados)
    textos = ", ".join(f'"{texto_do_campo(campo)}"' for campo in (nome, cpf, nascimento))
    return (f"O primeiro registro, ({codigo}, {textos}, {salario!r}):\n\n"
            + bloco_de_texto(hexdump(dados[:88])))


def listagem_do_leitor():
    resultado = subprocess.run(
        [sys.executable, f"{raiz}/formato/lista.py", f"{raiz}/tests/esperado/funcionario.dat"],
        capture_output=True, check=True, env={**os.environ, "PYTHONIOENCODING": "utf-8"})
    return bloco_de_texto(resultado.stdout.decode("utf-8"))


#   documento | nome da cópia | como ela se faz
copias_da_execucao = [
    ("README.md", "começo da saída", comeco_da_saida),
    ("formato/README.md", "primeiro registro", primeiro_registro),
    ("formato/README.md", "listagem do leitor em Python", listagem_do_leitor),
]
refeitas = []
for documento, nome, faz in copias_da_execucao:
    texto = le(documento)
    marca = re.compile(rf"(<!-- cópia da execução: {re.escape(nome)} -->\n)(.*?)(<!-- fim -->)", re.S)
    achada = marca.search(texto)
    if not achada:
        falhas.append(f"{documento}: não há a cópia \"{nome}\" entre as suas marcas")
        continue
    feita = faz()
    if achada.group(2) == feita:
        continue
    diferenca = "".join(difflib.unified_diff(
        achada.group(2).splitlines(keepends=True), feita.splitlines(keepends=True),
        f"antes/{documento} ({nome})", f"{documento} ({nome})")).rstrip("\n")
    if refaz:
        texto = texto[:achada.start(2)] + feita + texto[achada.end(2):]
        with open(f"{raiz}/{documento}", "w", encoding="utf-8") as arquivo:
            arquivo.write(texto)
        print(diferenca)
        refeitas.append(f"{documento} ({nome})")
        continue
    falhas.append(f"{documento}: a cópia \"{nome}\" não é a da execução; {REFAZ} a refaz:\n"
                  + diferenca)

if refaz:
    if falhas:
        sys.exit("\n".join(falhas))
    # O código 3 diz a quem chama que algum documento mudou.
    sys.exit(3 if refeitas else 0)
if falhas:
    sys.exit("cópias que não batem com o programa:\n" + "\n".join(falhas))
print(f"ok: {len(mensagens)} mensagens, o aviso de espera, os {len(registro)} campos do registro "
      f"e as {len(copias_da_execucao)} cópias da execução iguais em todas as cópias")
