#!/usr/bin/env python3
"""As cópias do que o programa diz, conferidas com ele: as mensagens (texto e
fluxo, na ordem) e o aviso de espera, na tabela do README, na página de
manual e na lista dos testes; a tabela do registro, no README e em
formato/README.md, com a do cabeçalho do módulo do registro.

Uso: copias.py RAIZ_DO_REPOSITORIO
"""
import re
import sys

raiz = sys.argv[1]
falhas = []


def le(caminho):
    with open(f"{raiz}/{caminho}", encoding="utf-8") as arquivo:
        return arquivo.read()


def compara(onde, achado, esperado):
    if achado != esperado:
        falhas.append(f"{onde}:\n  tem      {achado}\n  esperado {esperado}")


codigo = le("src/falhas.h")
fluxos = {"saida_padrao": "saída", "erro_padrao": "erro"}
mensagens = [(texto, fluxos[fluxo]) for texto, fluxo in re.findall(
    r'constexpr Falha \w+\{"([^"]+)",\s*Fluxo::(\w+)', codigo)]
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

comum = le("tests/comum.sh")
lista = re.search(r"^mensagens=\(\n(.*?)\n\)", comum, re.M | re.S).group(1)
compara("tests/comum.sh, mensagens", re.findall(r'"([^"]+)"', lista),
        [texto for texto, _ in mensagens])
compara("tests/comum.sh, esperando",
        re.findall(r"^esperando=\$'([^\\]*)\\n'", comum, re.M), [esperando])

# A tabela do registro: deslocamento, largura e campo.
cabecalho = le("src/funcionario.h")
registro = re.findall(r"^//   (\d+) +(\d+) +(\w+) ", cabecalho, re.M)
if len(registro) != 5:
    sys.exit(f"src/funcionario.h: não achei a tabela do registro ({registro})")
for documento in ("README.md", "formato/README.md"):
    compara(f"{documento}, tabela do registro",
            re.findall(r"^\| (\d+) \| (\d+) \| `(\w+)` \|", le(documento), re.M), registro)

if falhas:
    sys.exit("cópias que não batem com o programa:\n" + "\n".join(falhas))
print(f"ok: {len(mensagens)} mensagens, o aviso de espera e os {len(registro)} campos do registro "
      "iguais em todas as cópias")
