#!/usr/bin/env python3
"""As cópias do que o programa diz, conferidas com ele: as mensagens (texto e
fluxo, na ordem) e o aviso de espera, na tabela do README, na página de
manual e na lista dos testes; e as cópias da execução e do formato nos
documentos (a tabela do registro, feita da descrição do formato; o começo
da saída, o hexdump do primeiro registro e a listagem do leitor em Python,
feitos da execução de tests/esperado/). Antes de tudo, confere que o leitor
em Python, formato/lista.py, lê o arquivo de tests/esperado/ como o
programa o mostrou na última listagem de saida.txt.

Uso: copias.py RAIZ_DO_REPOSITORIO
     copias.py --refaz RAIZ_DO_REPOSITORIO   refaz as cópias e mostra a
                                             diferença, só se todas se
                                             fazem; sai com 3 se alguma mudou
                                             (scripts/refaz_esperado.sh)
"""
import difflib
import os
import re
import subprocess
import sys

# Sem __pycache__ em tests/: a árvore de fontes fica como estava.
sys.dont_write_bytecode = True
import descricao  # noqa: E402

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
    r'constexpr Falha \w+\{"([^"]+)",\s*console::Fluxo::(\w+)', codigo)]
esperando = re.search(r'esperando_o_arquivo = "([^"]+)"', codigo).group(1)
if len(mensagens) < 2:
    sys.exit(f"src/falhas.h: não achei a lista das mensagens ({mensagens})")

readme = le("README.md")
compara("README.md, tabela das mensagens",
        re.findall(r"^\| `([^`]+)` \| (saída|erro) \|", readme, re.M), mensagens)
compara("LADO_A_LADO.md, aviso de espera",
        re.findall(r"```text\n(Esperando[^\n]*)\n```", le("LADO_A_LADO.md")), [esperando])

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

# As cópias da execução: cada uma entre "<!-- cópia da execução: NOME -->" e
# "<!-- fim -->" no seu documento, feita da execução de tests/esperado/ ou
# da descrição do formato.
saida = le("tests/esperado/saida.txt")
with open(f"{raiz}/tests/esperado/funcionario.dat", "rb") as arquivo:
    dados = arquivo.read()
campos = descricao.campos(f"{raiz}/formato/funcionario.ksy")
tamanho = descricao.tamanho(campos)


def bloco_de_texto(texto):
    return f"```text\n{texto}```\n"


def mostrados(listagem):
    """Os valores de cada registro de uma listagem do programa, como ele os
    mostrou, na ordem dos campos: o código, o último número da primeira
    linha do bloco; os outros, o que vem depois do rótulo."""
    blocos = [bloco.strip("\n") for bloco in re.split(r"\*{46}", listagem) if bloco.strip()]
    return [[linhas[0].rsplit(" ", 1)[1]] + [linha.split(": ", 1)[1] for linha in linhas[1:]]
            for linhas in (bloco.split("\n") for bloco in blocos)]


# O primeiro registro da primeira listagem, e a última listagem inteira (a
# última parte da saída).
listagens = saida.split("Lendo funcionários do arquivo...")
primeiro_mostrado = mostrados(listagens[1])[0]
ultima_listagem = mostrados(listagens[-1])


def tabela_do_registro():
    """A tabela dos campos, da descrição do formato."""
    linhas = [f"Cada registro tem {tamanho} bytes, os campos um logo depois do outro:\n\n",
              "| deslocamento | largura | campo | codificação |\n", "|---:|---:|---|---|\n"]
    linhas += [f"| {c.inicio} | {c.largura} | `{c.nome}` | {c.doc} |\n" for c in campos]
    return "".join(linhas)


def comeco_da_saida():
    """Os títulos e o primeiro registro, até a primeira linha de 92
    asteriscos (onde dois blocos se encontram, que o texto abaixo da cópia
    explica) e a linha seguinte, tenha o registro os campos que tiver."""
    linhas = saida.splitlines(keepends=True)
    encontro = next(i for i, linha in enumerate(linhas) if linha.rstrip("\n") == "*" * 92)
    return bloco_de_texto("".join(linhas[:encontro + 2]) + "...\n")


def hexdump(bytes_):
    """Como xxd -g 1."""
    linhas = []
    for inicio in range(0, len(bytes_), 16):
        pedaco = bytes_[inicio:inicio + 16]
        hexa = " ".join(f"{b:02x}" for b in pedaco)
        texto = "".join(chr(b) if 0x20 <= b < 0x7F else "." for b in pedaco)
        linhas.append(f"{inicio:08x}: {hexa:<47}  {texto}\n")
    return "".join(linhas)


def primeiro_registro():
    """O primeiro registro como o programa o mostrou, e os seus bytes."""
    valores = ", ".join(valor if campo.tipo != "texto" else f'"{valor}"'
                        for campo, valor in zip(campos, primeiro_mostrado))
    return (f"O primeiro registro, ({valores}), nos seus {tamanho} bytes:\n\n"
            + bloco_de_texto(hexdump(dados[:tamanho])))


def estado_final():
    codigos = [valores[0] for valores in ultima_listagem]
    return (f"Depois de uma execução completa o arquivo tem {len(codigos)} registros, "
            f"{len(dados)} bytes: os de código {', '.join(codigos[:-1])} e {codigos[-1]}, "
            f"nessa ordem.\n")


def texto_do_diagrama():
    """A imagem do diagrama, com os campos da descrição no texto dela."""
    nomes = [c.nome for c in campos]
    return (f"![O registro: {', '.join(nomes[:-1])} e {nomes[-1]}, com a posição e o tamanho de "
            f"cada campo](funcionario.svg)\n")


EXTENSO = ["zero", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez"]
ORDINAL = ["", "primeiro", "segundo", "terceiro", "quarto", "quinto", "sexto", "sétimo", "oitavo",
           "nono", "décimo"]


def passos_da_execucao():
    """Os passos da execução, um por título da saída, na ordem: o que cada
    título diz, com os registros contados até ali."""
    gravados, listou, passos = 0, False, []
    for titulo in re.findall(r"^(.*arquivo)\.\.\.$", saida, re.M):
        if achado := re.fullmatch(r"Inserindo (\d+) funcionários no arquivo", titulo):
            gravados += int(achado[1])
            passos.append(f"grava {EXTENSO[int(achado[1])]} funcionários, um atrás do outro")
        elif titulo == "Lendo funcionários do arquivo":
            passos.append("lista o arquivo de novo" if listou else "lista o arquivo")
            listou = True
        elif achado := re.fullmatch(r"Lendo (\w+) funcionário do arquivo", titulo):
            passos.append(f"lê o {achado[1]} registro diretamente, pela sua posição")
        elif titulo == "Adicionando funcionário no final do arquivo":
            gravados += 1
            passos.append(f"acrescenta um {ORDINAL[gravados]} registro no fim e o lê de volta")
        elif achado := re.fullmatch(r"Sobrescrevendo (\w+) funcionário do arquivo", titulo):
            passos.append(f"sobrescreve o {achado[1]} registro no lugar e o lê de volta")
        else:
            sys.exit(f"tests/esperado/saida.txt: o título \"{titulo}...\" não tem um passo em "
                     f"tests/copias.py (passos_da_execucao)")
    return [f"{passo}{';' if k < len(passos) else '.'}" for k, passo in enumerate(passos, 1)]


def passos():
    return "".join(f"{k}. {passo}\n" for k, passo in enumerate(passos_da_execucao(), 1))


def passos_no_manual():
    return "".join(f".IP {k}. 4\n{passo}\n" for k, passo in enumerate(passos_da_execucao(), 1))


def como_se_mostra(valor):
    """Um valor lido pela descrição do formato, como o programa e o leitor o
    mostram: um texto até o primeiro zero, um real com duas casas."""
    if isinstance(valor, bytes):
        return valor.split(b"\0", 1)[0].decode("utf-8", errors="replace")
    return f"{valor:.2f}" if isinstance(valor, float) else str(valor)


def campos_que_diferem(mostrados_pelo_programa, lidos_pela_descricao):
    """Os campos de um registro cujo valor, lido pela descrição do formato,
    o programa não mostrou, cada um com o que o arquivo diz e o que o
    programa mostrou no lugar."""
    sobra = " ".join(mostrados_pelo_programa).split()
    faltam = []
    for campo, valor in zip(campos, lidos_pela_descricao):
        palavras = como_se_mostra(valor).split()
        if all(palavra in sobra for palavra in palavras):
            for palavra in palavras:
                sobra.remove(palavra)
        else:
            faltam.append(campo)
    return [f"campo {campo.nome}: o arquivo diz \"{como_se_mostra(valor)}\""
            for campo, valor in zip(campos, lidos_pela_descricao) if campo in faltam], sobra


def listagem_do_leitor():
    """A listagem de formato/lista.py; antes, o arquivo lido de três jeitos
    (o que o programa mostrou, lista.py e a descrição formato/funcionario.ksy)
    diz qual parte está errada quando não batem."""
    if len(dados) % tamanho:
        sys.exit(f"tests/esperado/funcionario.dat tem {len(dados)} bytes, que não são registros "
                 f"inteiros de {tamanho} bytes (o tamanho de hoje): tests/esperado/ está velho; "
                 f"{REFAZ} o refaz")
    resultado = subprocess.run(
        [sys.executable, f"{raiz}/formato/lista.py", f"{raiz}/tests/esperado/funcionario.dat"],
        capture_output=True, env={**os.environ, "PYTHONIOENCODING": "utf-8"})
    linhas = resultado.stdout.decode("utf-8").splitlines()
    # Cada linha do leitor, menos os espaços, é o byte do registro e os
    # valores que o programa mostrou dele: os mesmos, na ordem dos campos no
    # arquivo, que não precisa ser a ordem em que o bloco os mostra.
    registros = [dados[k:k + tamanho] for k in range(0, len(dados), tamanho)]
    lidos = [descricao.valores(campos, registro) for registro in registros]
    pelo_programa = [[str(k * tamanho), *sorted(" ".join(valores).split())]
                     for k, valores in enumerate(ultima_listagem)]
    pela_descricao = [[str(k * tamanho), *sorted(" ".join(map(como_se_mostra, valores)).split())]
                      for k, valores in enumerate(lidos)]
    pelo_leitor = [[byte, *sorted(valores)]
                   for byte, *valores in (linha.split() for linha in linhas[1:])]
    if resultado.returncode == 0 and pelo_leitor == pelo_programa:
        return bloco_de_texto("\n".join(linhas) + "\n")
    listagem = "\n".join(linhas) + resultado.stderr.decode("utf-8")
    if resultado.returncode == 0 and pelo_leitor == pela_descricao:
        # O leitor e a descrição leem o arquivo igual: o que o programa
        # mostrou é que difere dele.
        diferencas = []
        for k, (mostrados, valores) in enumerate(zip(ultima_listagem, lidos)):
            faltam, no_lugar = campos_que_diferem(mostrados, valores)
            if faltam:
                diferencas.append(f"registro {k}, {'; '.join(faltam)}; o programa mostrou no "
                                  f"lugar \"{' '.join(no_lugar)}\"")
        if len(ultima_listagem) != len(lidos):
            diferencas.append(f"o programa mostrou {len(ultima_listagem)} registros, e o arquivo "
                              f"tem {len(lidos)}")
        if refaz:
            sys.exit("o programa lê ou mostra o arquivo que acaba de gravar de outro jeito que "
                     "formato/lista.py e formato/funcionario.ksy, que o leem igual: confira a "
                     "leitura e a impressão em src/funcionario.cpp; nada foi refeito:\n"
                     + "\n".join(diferencas))
        sys.exit("formato/lista.py e formato/funcionario.ksy leem tests/esperado/funcionario.dat "
                 "igual, e não como tests/esperado/saida.txt o mostra: tests/esperado/ está velho; "
                 f"{REFAZ} o refaz:\n" + "\n".join(diferencas))
    sys.exit("formato/lista.py não lê tests/esperado/funcionario.dat como formato/funcionario.ksy "
             + ("e o programa o leem" if pelo_programa == pela_descricao else "o lê")
             + " (a tabela CAMPOS dele está como o formato?); nada foi refeito:\n" + listagem)


#   documento | nome da cópia | como ela se faz
copias_da_execucao = [
    ("README.md", "passos", passos),
    ("pacote/funcionario.1", "passos", passos_no_manual),
    ("README.md", "tabela do registro", tabela_do_registro),
    ("README.md", "começo da saída", comeco_da_saida),
    ("README.md", "estado final", estado_final),
    ("formato/README.md", "tabela do registro", tabela_do_registro),
    ("formato/README.md", "primeiro registro", primeiro_registro),
    ("formato/README.md", "estado final", estado_final),
    ("formato/README.md", "listagem do leitor em Python", listagem_do_leitor),
    ("formato/README.md", "texto do diagrama", texto_do_diagrama),
]
# Cada documento, refeito na memória; só gravado se todas as cópias se
# fizeram e nada mais falhou.
novos = {}
refeitas = []
for documento, nome, faz in copias_da_execucao:
    texto = novos.get(documento) or le(documento)
    # As marcas de Markdown, ou os comentários do roff da página de manual.
    marca = re.compile(rf"((?:<!-- |\.\\\" )cópia da execução: {re.escape(nome)}(?: -->)?\n)(.*?)"
                       rf"(<!-- fim -->|\.\\\" fim)", re.S)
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
        novos[documento] = texto[:achada.start(2)] + feita + texto[achada.end(2):]
        print(diferenca)
        refeitas.append(f"{documento} ({nome})")
        continue
    falhas.append(f"{documento}: a cópia \"{nome}\" não é a da execução; {REFAZ} a refaz:\n"
                  + diferenca)

if falhas:
    sys.exit("cópias que não batem com o programa" + (", nada foi refeito" if refaz else "")
             + ":\n" + "\n".join(falhas))
if refaz:
    for documento, texto in novos.items():
        with open(f"{raiz}/{documento}", "w", encoding="utf-8") as arquivo:
            arquivo.write(texto)
    # O código 3 diz a quem chama que algum documento mudou.
    sys.exit(3 if refeitas else 0)
print(f"ok: {len(mensagens)} mensagens, o aviso de espera e as {len(copias_da_execucao)} cópias "
      f"da execução e do formato iguais em todas as cópias")
