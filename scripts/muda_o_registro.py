#!/usr/bin/env python3
"""As mudanças que um aprendiz faz no registro e na execução, aplicadas a uma
cópia da árvore, cada uma editando só o que CONTRIBUTING.md ("Mudar o
registro") diz que se edita à mão; scripts/verifica.sh (parte mudancas)
refaz então a cópia com scripts/refaz_esperado.sh e a testa.

Cada mudança se descreve pelo que faz ao registro como ele está, lido dos
membros de Funcionario (src/funcionario.h) e dos dados de src/main.cpp, não
por trechos do texto de hoje: ela vale também depois das mudanças do próprio
aprendiz. Uma mudança que o registro não permite (não há campo real para
mudar de tipo, nem texto antes dele para tirar) não muda nada, diz por quê
e sai com 3.

Uso: muda_o_registro.py MUDANÇA RAIZ
  alarga_texto             o primeiro campo de texto com 10 bytes a mais
  alarga_texto_sem_leitor  o mesmo, esquecendo a tabela de formato/lista.py
                           (o refaz tem de recusar, sem mudar nada)
  alarga_texto_sem_ksy     o mesmo, esquecendo formato/funcionario.ksy (o
                           refaz tem de recusar, dizendo que as duas
                           descrições diferem)
  texto_novo               um campo de texto novo de 30 bytes logo antes do
                           primeiro campo real (cargo, ou outro nome livre)
  natural_novo             um inteiro sem sinal novo de 2 bytes logo antes do
                           primeiro campo real (ramal, ou outro nome livre)
  inteiro_largo            o primeiro campo inteiro com 8 bytes
  renomeia                 o último campo de texto antes do campo real com
                           outro nome (documento, ou outro livre)
  move_real                o campo real logo depois do primeiro campo, no
                           arquivo (o bloco impresso fica como está)
  tira_texto               sem o último campo de texto antes do campo real
  troca_real               o campo real no outro tamanho (binary64 e binary32)
  outro_funcionario        mais um funcionário, acrescentado depois do sexto

Com --descreve RAIZ, escreve o registro como o script o lê: um campo por
linha, nome, início, largura e tipo.
"""
import re
import struct
import sys
from pathlib import Path

LARGURAS = {"std::int8_t": 1, "std::uint8_t": 1, "std::int16_t": 2, "std::uint16_t": 2,
            "std::int32_t": 4, "std::uint32_t": 4, "std::int64_t": 8, "std::uint64_t": 8,
            "float": 4, "double": 8}
REAIS = {"float": ("f", "f4", "binary32"), "double": ("d", "f8", "binary64")}


class Recusada(Exception):
    """O registro não tem o que a mudança pede."""


class Arvore:
    """Os arquivos da cópia, lidos uma vez e gravados no fim."""

    def __init__(self, raiz):
        self.raiz = raiz
        self.textos = {}

    def __getitem__(self, caminho):
        if caminho not in self.textos:
            self.textos[caminho] = (self.raiz / caminho).read_text(encoding="utf-8")
        return self.textos[caminho]

    def __setitem__(self, caminho, texto):
        self.textos[caminho] = texto

    def grava(self):
        for caminho, texto in self.textos.items():
            (self.raiz / caminho).write_text(texto, encoding="utf-8")


def falta(caminho, o_que):
    sys.exit(f"{caminho}: não achei {o_que}; a forma do arquivo mudou, e esta mudança precisa acompanhá-la")


def uma_vez(caminho, texto, padrao, troca, flags=0):
    """Troca o único trecho que casa com padrao; falha se não há um só."""
    achados = len(re.findall(padrao, texto, flags))
    if achados != 1:
        falta(caminho, f"uma vez só (achei {achados}) o padrão {padrao!r}")
    return re.sub(padrao, troca, texto, count=1, flags=flags)


# O registro como está: os membros de Funcionario, na ordem.
def campos_de(arvore):
    corpo = re.search(r"struct Funcionario \{\n(.*?)\n\};", arvore["src/funcionario.h"], re.S)
    if corpo is None:
        falta("src/funcionario.h", "struct Funcionario")
    campos, inicio = [], 0
    for linha in corpo.group(1).splitlines():
        membro = re.fullmatch(r"\s*(?:char (\w+)\[(\d+)\]|([\w:]+) (\w+));", linha)
        if membro is None:
            falta("src/funcionario.h", f"um membro de Funcionario na linha {linha!r}")
        if membro.group(1):
            campo = {"nome": membro.group(1), "tipo": "char", "largura": int(membro.group(2))}
        else:
            tipo = membro.group(3)
            if tipo not in LARGURAS:
                falta("src/funcionario.h", f"a largura do tipo {tipo}")
            campo = {"nome": membro.group(4), "tipo": tipo, "largura": LARGURAS[tipo]}
        campo["inicio"] = inicio
        inicio += campo["largura"]
        campos.append(campo)
    return campos


def texto(campo):
    return campo["tipo"] == "char"


def primeiro_real(campos):
    real = next((c for c in campos if c["tipo"] in REAIS), None)
    if real is None:
        raise Recusada("o registro não tem campo real (float ou double)")
    return real


def indice(campos, nome):
    return next(i for i, c in enumerate(campos) if c["nome"] == nome)


# Os pedaços dos arquivos que a mudança edita, achados pela forma.
def bloco_da_ksy(ksy, nome):
    """O começo e o fim, em ksy, do campo nome de types/registro/seq."""
    inicio = re.search(rf"^      - id: {nome}\n", ksy, re.M)
    if inicio is None:
        falta("formato/funcionario.ksy", f"o campo {nome}")
    seguinte = re.compile(r"^(?!        )", re.M).search(ksy, inicio.end())
    return inicio.start(), seguinte.start() if seguinte else len(ksy)


def entradas_de_lista(lista):
    """As entradas de CAMPOS em formato/lista.py, cada uma com onde está."""
    tabela = re.search(r"^CAMPOS = \((.*?)\)\n", lista, re.M | re.S)
    if tabela is None:
        falta("formato/lista.py", "a tabela CAMPOS")
    return [(m.start() + tabela.start(1), m.end() + tabela.start(1), m.group(1), m.group(2))
            for m in re.finditer(r'\("([^"]*)", "([^"]*)"\)', tabela.group(1))]


def linhas_da_imagem(teste):
    """As linhas de imagem_lia, uma por campo, com onde começa a primeira."""
    imagem = re.search(r"const Bytes imagem_lia = junta\(\{\n(.*?\n)\}\);", teste, re.S)
    if imagem is None:
        falta("tests/funcionario_test.cpp", "imagem_lia")
    return imagem.start(1), imagem.group(1).splitlines(keepends=True)


def troca_linhas_da_imagem(arvore, campos, muda):
    caminho = "tests/funcionario_test.cpp"
    teste = arvore[caminho]
    inicio, linhas = linhas_da_imagem(teste)
    if len(linhas) != len(campos):
        falta(caminho, f"uma linha de imagem_lia por campo ({len(linhas)} linhas, {len(campos)} campos)")
    novas = muda(linhas)
    arvore[caminho] = teste[:inicio] + "".join(novas) + teste[inicio + len("".join(linhas)):]


def parametros(arvore):
    """Os nomes dos parâmetros de funcionario, na ordem (do cabeçalho)."""
    declaracao = re.search(r"std::unique_ptr<Funcionario> funcionario\((.*?)\);", arvore["src/funcionario.h"], re.S)
    if declaracao is None:
        falta("src/funcionario.h", "a declaração de funcionario")
    return [re.search(r"(\w+)(?:\s*=.*)?$", p.strip()).group(1) for p in declaracao.group(1).split(",")]


def argumentos(chamada):
    """Os argumentos de uma lista separada por vírgulas, textos inteiros."""
    return [a.strip() for a in re.findall(r'"[^"]*"|[^,]+', chamada)]


def rotulo(arvore, nome):
    """O rótulo impresso do campo nome ("Salário"): o de formata, o último
    antes do primeiro uso do membro."""
    formata = arvore["src/funcionario.cpp"]
    uso = re.search(rf"\bregistro\.{nome}\b", formata[formata.index("Bloco formata("):])
    if uso is None:
        falta("src/funcionario.cpp", f"o campo {nome} em formata")
    antes = formata[:formata.index("Bloco formata(") + uso.start()]
    rotulos = re.findall(r'poe_texto\("\\n([^"]*): "\);', antes)
    if not rotulos:
        falta("src/funcionario.cpp", f"o rótulo do campo {nome} em formata")
    return rotulos[-1]


def nome_livre(campos, opcoes):
    for nome, titulo in opcoes:
        if all(c["nome"] != nome for c in campos):
            return nome, titulo
    raise Recusada(f"o registro já tem {', '.join(nome for nome, _ in opcoes)}")


# Os dois campos novos: um texto de 30 bytes e um inteiro sem sinal de 2.
NOVOS = {
    "texto": {"nomes": (("cargo", "Cargo"), ("funcao", "Função"), ("setor", "Setor")),
              "membro": "char {nome}[30];", "parametro": "const char* {nome}", "padrao": '""',
              "ksy": "type: texto\n        size: 30\n        doc: como `{primeiro_texto}`\n",
              "lista": "30s", "imagem": '    texto("", 30),\n', "impresso": "",
              "no_registro": "    copia_texto(registro->{nome}, {nome});\n",
              "poe": "    poe(registro.{nome}, comprimento(registro.{nome}));\n",
              "valores": ['"Gerente"', '"Estagiário"', '"Analista"', '"Analista"', '"Secretária"',
                          '"Contadora"', '"Diretora"', '"Auxiliar"', '"Técnica"', '"Assistente"']},
    "natural": {"nomes": (("ramal", "Ramal"), ("sala", "Sala"), ("andar", "Andar")),
                "membro": "std::uint16_t {nome};", "parametro": "decltype(Funcionario::{nome}) {nome}",
                "padrao": "0", "ksy": "type: u2\n        doc: inteiro de 16 bits sem sinal\n",
                "lista": "H", "imagem": "    {{0x00, 0x00}},\n", "impresso": "0",
                "no_registro": "    registro->{nome} = {nome};\n",
                "poe": "    char {nome}[1 + algarismos<decltype(Funcionario::{nome})>() + 1];\n"
                       "    poe({nome}, static_cast<std::size_t>(\n"
                       "                    std::to_chars({nome}, {nome} + sizeof {nome}, registro.{nome}).ptr - {nome}));\n",
                "valores": [str(2000 + k) for k in range(1, 11)]},
}


# As mudanças.
def alarga_texto(arvore, campos, com_leitor=True, com_ksy=True):
    campo = next((c for c in campos if texto(c)), None)
    if campo is None:
        raise Recusada("o registro não tem campo de texto")
    nome, antes, depois = campo["nome"], campo["largura"], campo["largura"] + 10
    arvore["src/funcionario.h"] = uma_vez("src/funcionario.h", arvore["src/funcionario.h"],
                                          rf"\bchar {nome}\[{antes}\];", f"char {nome}[{depois}];")
    if com_ksy:
        ksy = arvore["formato/funcionario.ksy"]
        de, ate = bloco_da_ksy(ksy, nome)
        arvore["formato/funcionario.ksy"] = ksy[:de] + uma_vez(
            "formato/funcionario.ksy", ksy[de:ate], rf"size: {antes}\n", f"size: {depois}\n") + ksy[ate:]
    if com_leitor:
        lista = arvore["formato/lista.py"]
        de, ate, titulo, formato = entradas_de_lista(lista)[indice(campos, nome)]
        arvore["formato/lista.py"] = lista[:de] + f'("{titulo}", "{depois}s")' + lista[ate:]
    i = indice(campos, nome)
    troca_linhas_da_imagem(arvore, campos, lambda linhas: [
        re.sub(rf", {antes}\),$", f", {depois}),", linha) if k == i else linha for k, linha in enumerate(linhas)])


def campo_novo(arvore, campos, tipo):
    """Um campo novo do tipo de NOVOS logo antes do primeiro campo real."""
    novo = NOVOS[tipo]
    real = primeiro_real(campos)
    nome, titulo = nome_livre(campos, novo["nomes"])
    # Um segundo campo novo do mesmo tipo tem outros valores que o primeiro.
    vez = [n for n, _ in novo["nomes"]].index(nome)
    primeiro_texto = next((c["nome"] for c in campos if texto(c)), "texto")
    forma = {k: v.format(nome=nome, primeiro_texto=primeiro_texto) if isinstance(v, str) else v
             for k, v in novo.items()}
    i = indice(campos, real["nome"])
    anterior = campos[i - 1]["nome"] if i > 0 else None
    h = arvore["src/funcionario.h"]
    h = re.sub(rf"^([ \t]*)([\w:]+ {real['nome']};)$", rf"\1{forma['membro']}\n\1\2", h, count=1, flags=re.M)
    inicio_do_real = f"{anterior}.fim()" if anterior else "0"
    h = uma_vez("src/funcionario.h", h,
                rf"(inline constexpr Campo {real['nome']} =\s*campo_de<decltype\(Funcionario::{real['nome']}\)>"
                rf'\("{real["nome"]}", ){re.escape(inicio_do_real)}\);',
                f"inline constexpr Campo {nome} = campo_de<decltype(Funcionario::{nome})>"
                f'("{nome}", {inicio_do_real});\n' + rf"\g<1>{nome}.fim());")
    h = uma_vez("src/funcionario.h", h, rf"(campos\[\] = \{{[^}}]*)campo::{real['nome']}\b",
                rf"\1campo::{nome}, campo::{real['nome']}")
    h = uma_vez("src/funcionario.h", h, r"(std::unique_ptr<Funcionario> funcionario\([^;]*?)\);",
                lambda m: f"{m.group(1)},\n    {forma['parametro']} = {forma['padrao']});")
    arvore["src/funcionario.h"] = h
    cpp = arvore["src/funcionario.cpp"]
    cpp = uma_vez("src/funcionario.cpp", cpp, r"(\nstd::unique_ptr<Funcionario> funcionario\([^{]*?)\) \{",
                  lambda m: f"{m.group(1)}, {forma['parametro']}) {{")
    postos = list(re.finditer(r"^    (?:copia_texto\(registro->\w+, \w+\)|registro->\w+ = \w+);\n", cpp, re.M))
    if not postos:
        falta("src/funcionario.cpp", "os campos postos em funcionario")
    cpp = cpp[:postos[-1].end()] + forma["no_registro"] + cpp[postos[-1].end():]
    for funcao in ("codifica", "decodifica"):
        cpp = uma_vez("src/funcionario.cpp", cpp, rf"^(    {funcao}_campo\([^\n]*\b{real['nome']}\b[^\n]*\n)",
                      lambda m: m.group(1).replace(real["nome"], nome) + m.group(1), re.M)
    rotulo_real = rotulo(arvore, real["nome"])
    cpp = uma_vez("src/funcionario.cpp", cpp, rf'^(    poe_texto\("\\n{re.escape(rotulo_real)}: "\);\n)',
                  lambda m: f'    poe_texto("\\n{titulo}: ");\n' + forma["poe"] + m.group(1), re.M)
    arvore["src/funcionario.cpp"] = cpp
    ksy = arvore["formato/funcionario.ksy"]
    de, _ = bloco_da_ksy(ksy, real["nome"])
    arvore["formato/funcionario.ksy"] = ksy[:de] + f"      - id: {nome}\n        " + forma["ksy"] + ksy[de:]
    lista = arvore["formato/lista.py"]
    de, _, _, _ = entradas_de_lista(lista)[i]
    arvore["formato/lista.py"] = lista[:de] + f'("{nome}", "{forma["lista"]}"), ' + lista[de:]
    troca_linhas_da_imagem(arvore, campos, lambda linhas: linhas[:i] + [forma["imagem"]] + linhas[i:])
    teste = arvore["tests/funcionario_test.cpp"]
    arvore["tests/funcionario_test.cpp"] = teste.replace(
        f"\\n{rotulo_real}: ", f"\\n{titulo}: {forma['impresso']}\\n{rotulo_real}: ")
    # Os dados da execução, com o valor de cada um.
    main = arvore["src/main.cpp"]
    membro = "const char*" if tipo == "texto" else f"decltype(Funcionario::{nome})"
    main = uma_vez("src/main.cpp", main, r"(struct Valores \{\n(?:    [^\n]*\n)*?)\};",
                   lambda m: f"{m.group(1)}    {membro} {nome};\n}};")
    valores = iter(forma["valores"][vez:] + forma["valores"][:vez])
    main, linhas = re.subn(r"(\{-?\d+,\s+\"[^{}]*)\}", lambda m: f"{m.group(1)}, {next(valores)}}}", main)
    if linhas == 0:
        falta("src/main.cpp", "os valores dos funcionários")
    main = uma_vez("src/main.cpp", main, r"(funcionario\(valores\.\w+(?:,\s*valores\.\w+)*)\)",
                   rf"\1, valores.{nome})")
    arvore["src/main.cpp"] = main


def inteiro_largo(arvore, campos):
    """O primeiro campo inteiro com 8 bytes, do mesmo sinal."""
    campo = next((c for c in campos if re.fullmatch(r"std::u?int(8|16|32)_t", c["tipo"])), None)
    if campo is None:
        raise Recusada("o registro não tem campo inteiro de menos de 8 bytes")
    nome, antes = campo["nome"], campo["tipo"]
    sem_sinal = antes.startswith("std::u")
    depois = "std::uint64_t" if sem_sinal else "std::int64_t"
    bits_antes, largura_antes = 8 * campo["largura"], campo["largura"]
    letra_antes = {1: "b", 2: "h", 4: "i"}[largura_antes]
    letra_antes, letra = (letra_antes.upper(), "Q") if sem_sinal else (letra_antes, "q")
    arvore["src/funcionario.h"] = uma_vez("src/funcionario.h", arvore["src/funcionario.h"],
                                          rf"^([ \t]*){re.escape(antes)} {nome};$", rf"\1{depois} {nome};", re.M)
    ksy = arvore["formato/funcionario.ksy"]
    de, ate = bloco_da_ksy(ksy, nome)
    letra_ksy = "u" if sem_sinal else "s"
    bloco = uma_vez("formato/funcionario.ksy", ksy[de:ate], rf"type: {letra_ksy}{largura_antes}\n",
                    f"type: {letra_ksy}8\n").replace(f"de {bits_antes} bits", "de 64 bits")
    arvore["formato/funcionario.ksy"] = ksy[:de] + bloco + ksy[ate:]
    lista = arvore["formato/lista.py"]
    i = indice(campos, nome)
    de, ate, titulo, _ = entradas_de_lista(lista)[i]
    arvore["formato/lista.py"] = lista[:de] + f'("{titulo}", "{letra}")' + lista[ate:]

    def largo(bytes_):
        valor = struct.unpack("<" + letra_antes, bytes(int(b, 16) for b in bytes_))[0]
        return ", ".join(f"0x{b:02X}" for b in struct.pack("<" + letra, valor))

    troca_linhas_da_imagem(arvore, campos, lambda linhas: [
        f"    {{{largo(re.findall(r'0x([0-9A-F]{2})', linha))}}},\n" if k == i else linha
        for k, linha in enumerate(linhas)])
    # A tabela dos bytes do campo: os mesmos valores, em 8 bytes.
    teste = arvore["tests/funcionario_test.cpp"]
    tabela = "((?:0x[0-9A-F]{2}, ){%d}0x[0-9A-F]{2})" % (largura_antes - 1)
    arvore["tests/funcionario_test.cpp"] = re.sub(
        r"(\{(?:-?\w+|std::numeric_limits<[\w:]+>::(?:min|max)\(\)), \{)" + tabela + r"\}\}",
        lambda m: f"{m.group(1)}{largo(re.findall(r'0x([0-9A-F]{2})', m.group(2)))}}}}}", teste)


def renomeia(arvore, campos):
    """O último campo de texto antes do campo real com outro nome, em toda
    parte que o nomeia: o membro, a tabela, os parâmetros, a descrição e os
    dados. O rótulo impresso é o mesmo."""
    real = primeiro_real(campos)
    antes = [c for c in campos[:indice(campos, real["nome"])] if texto(c)]
    if not antes:
        raise Recusada(f"não há campo de texto antes de {real['nome']}")
    velho = antes[-1]["nome"]
    novo, _ = nome_livre(campos, (("documento", ""), ("registro_geral", ""), ("matricula", "")))
    for caminho in ("src/funcionario.h", "src/funcionario.cpp", "src/main.cpp", "tests/funcionario_test.cpp"):
        arvore[caminho] = re.sub(rf"\b{velho}\b", novo, arvore[caminho])
    ksy = arvore["formato/funcionario.ksy"]
    arvore["formato/funcionario.ksy"] = re.sub(rf"(- id: |`){velho}\b", rf"\g<1>{novo}", ksy)
    lista = arvore["formato/lista.py"]
    de, ate, _, formato = entradas_de_lista(lista)[indice(campos, velho)]
    arvore["formato/lista.py"] = lista[:de] + f'("{novo}", "{formato}")' + lista[ate:]


def move_real(arvore, campos):
    """O campo real logo depois do primeiro campo, no arquivo: o membro, a
    tabela, a codificação, a descrição e os bytes conhecidos. O bloco
    impresso continua na ordem de antes."""
    real = primeiro_real(campos)
    i = indice(campos, real["nome"])
    if i <= 1:
        raise Recusada(f"{real['nome']} já está logo depois do primeiro campo")
    ordem = [campos[0], real] + [c for c in campos[1:] if c is not real]
    nomes = [c["nome"] for c in ordem]
    h = arvore["src/funcionario.h"]
    linha_do_real = re.search(rf"^[ \t]*[\w:]+ {real['nome']};\n", h, re.M).group(0)
    h = h.replace(linha_do_real, "", 1)
    primeiro = re.search(rf"^[ \t]*[^\n]*\b{campos[0]['nome']}(\[\d+\])?;\n", h, re.M)
    h = h[:primeiro.end()] + linha_do_real + h[primeiro.end():]
    # A tabela do namespace campo, refeita na ordem nova, cada campo depois
    # do anterior.
    tabela = re.search(r"(namespace campo \{\n)(.*?)(\}  // namespace campo)", h, re.S)
    if tabela is None:
        falta("src/funcionario.h", "o namespace campo")
    linhas = "".join(f"inline constexpr Campo {n} = campo_de<decltype(Funcionario::{n})>"
                     f'("{n}", {nomes[k - 1] + ".fim()" if k else "0"});\n' for k, n in enumerate(nomes))
    h = h[:tabela.start(2)] + linhas + h[tabela.end(2):]
    h = uma_vez("src/funcionario.h", h, r"campos\[\] = \{[^}]*\};",
                "campos[] = {" + ", ".join(f"campo::{n}" for n in nomes) + "};")
    arvore["src/funcionario.h"] = h
    cpp = arvore["src/funcionario.cpp"]
    for funcao in ("codifica", "decodifica"):
        linhas_da_funcao = {m.group(1): m.group(0) for m in re.finditer(
            rf"^    {funcao}_campo\([^\n]*?(?:registro\.(\w+))[^\n]*\n", cpp, re.M)}
        bloco = re.search(rf"(?:^    {funcao}_campo\([^\n]*\n)+", cpp, re.M)
        cpp = cpp[:bloco.start()] + "".join(linhas_da_funcao[n] for n in nomes) + cpp[bloco.end():]
    arvore["src/funcionario.cpp"] = cpp
    ksy = arvore["formato/funcionario.ksy"]
    blocos = {n: ksy[slice(*bloco_da_ksy(ksy, n))] for n in nomes}
    de, _ = bloco_da_ksy(ksy, campos[0]["nome"])
    _, ate = bloco_da_ksy(ksy, campos[-1]["nome"])
    arvore["formato/funcionario.ksy"] = ksy[:de] + "".join(blocos[n] for n in nomes) + ksy[ate:]
    lista = arvore["formato/lista.py"]
    entradas = entradas_de_lista(lista)
    textos = {c["nome"]: lista[a:b] for c, (a, b, _, _) in zip(campos, entradas)}
    arvore["formato/lista.py"] = (lista[:entradas[0][0]] + ", ".join(textos[n] for n in nomes)
                                  + lista[entradas[-1][1]:])
    troca_linhas_da_imagem(arvore, campos, lambda linhas: [linhas[indice(campos, n)] for n in nomes])


def tira_texto(arvore, campos):
    real = primeiro_real(campos)
    i_real = indice(campos, real["nome"])
    antes = [c for c in campos[:i_real] if texto(c)]
    if not antes:
        raise Recusada(f"não há campo de texto antes de {real['nome']}")
    campo = antes[-1]
    nome, i = campo["nome"], indice(campos, campo["nome"])
    k = parametros(arvore).index(nome)
    anterior = campos[i - 1]["nome"] if i > 0 else None
    seguinte = campos[i + 1]["nome"]
    h = arvore["src/funcionario.h"]
    h = uma_vez("src/funcionario.h", h, rf"^[ \t]*char {nome}\[\d+\];\n", "", re.M)
    h = uma_vez("src/funcionario.h", h,
                rf"^inline constexpr Campo {nome} =\s*campo_de<decltype\(Funcionario::{nome}\)>\([^;]*\);\n", "", re.M)
    h = uma_vez("src/funcionario.h", h, rf'(\("{seguinte}", ){nome}\.fim\(\)\)',
                rf"\g<1>{anterior + '.fim()' if anterior else '0'})")
    h = uma_vez("src/funcionario.h", h, rf"(campos\[\] = \{{[^}}]*?)\s*campo::{nome},", r"\1")
    h = uma_vez("src/funcionario.h", h, rf",\s*const char\* {nome}\b(?: = \"\")?", "")
    arvore["src/funcionario.h"] = h
    cpp = arvore["src/funcionario.cpp"]
    rotulo_do_campo = rotulo(arvore, nome)
    cpp = uma_vez("src/funcionario.cpp", cpp, rf",\s*const char\* {nome}\b", "")
    for padrao in (rf"^    copia_texto\(registro->{nome}, {nome}\);\n",
                   rf"^    codifica_campo\(registro\.{nome}, [^\n]*\n",
                   rf"^    decodifica_campo\([^\n]*registro\.{nome}\);\n",
                   rf'^    poe_texto\("\\n{re.escape(rotulo_do_campo)}: "\);\n    poe\(registro\.{nome}, [^\n]*\n'):
        cpp = uma_vez("src/funcionario.cpp", cpp, padrao, "", re.M)
    arvore["src/funcionario.cpp"] = cpp
    ksy = arvore["formato/funcionario.ksy"]
    de, ate = bloco_da_ksy(ksy, nome)
    arvore["formato/funcionario.ksy"] = ksy[:de] + ksy[ate:]
    lista = arvore["formato/lista.py"]
    entradas = entradas_de_lista(lista)
    de, ate = entradas[i][0], entradas[i + 1][0] if i + 1 < len(entradas) else entradas[i][1]
    arvore["formato/lista.py"] = lista[:de] + lista[ate:]
    troca_linhas_da_imagem(arvore, campos, lambda linhas: linhas[:i] + linhas[i + 1:])
    # O valor do campo em lia e nos blocos impressos dos testes.
    teste = arvore["tests/funcionario_test.cpp"]
    chamada = re.search(r"return funcionario\(([^;]*)\);", teste)
    if chamada is None:
        falta("tests/funcionario_test.cpp", "a chamada de funcionario em lia")
    valores = argumentos(chamada.group(1))
    # Um parâmetro com valor padrão (um texto novo) pode faltar na chamada.
    valor = valores.pop(k).strip('"') if k < len(valores) else ""
    teste = teste.replace(chamada.group(1), ", ".join(valores))
    teste = re.sub(r"(// Imagem do registro \()[^)]*\)", rf"\g<1>{', '.join(valores)})", teste)
    teste = re.sub(rf"\\n{re.escape(rotulo_do_campo)}: (?:{re.escape(valor)})?(?=\\n|\")", "", teste)
    teste = re.sub(r'^[ \t]*""\n', "", teste, flags=re.M)
    arvore["tests/funcionario_test.cpp"] = teste
    main = arvore["src/main.cpp"]
    membros = re.search(r"struct Valores \{\n((?:    [^\n]*\n)*?)\};", main).group(1).splitlines()
    m = next(j for j, linha in enumerate(membros) if re.search(rf"\b{nome};$", linha))
    main = uma_vez("src/main.cpp", main, rf"^    const char\* {nome};\n", "", re.M)

    def sem_o_valor(linha):
        valores = argumentos(linha.group(1))
        del valores[m]
        return "{" + ", ".join(valores) + "}"
    main = re.sub(r"\{(-?\d+,\s+\"[^{}]*)\}", sem_o_valor, main)
    main = uma_vez("src/main.cpp", main, rf",\s*valores\.{nome}\b", "")
    arvore["src/main.cpp"] = main


def troca_real(arvore, campos):
    real = primeiro_real(campos)
    nome, antes = real["nome"], real["tipo"]
    depois = "float" if antes == "double" else "double"
    (letra_antes, tipo_antes, nome_antes), (letra, tipo, nome_ieee) = REAIS[antes], REAIS[depois]
    arvore["src/funcionario.h"] = uma_vez("src/funcionario.h", arvore["src/funcionario.h"],
                                          rf"^([ \t]*){antes} {nome};$", rf"\1{depois} {nome};", re.M)
    ksy = arvore["formato/funcionario.ksy"]
    de, ate = bloco_da_ksy(ksy, nome)
    bloco = uma_vez("formato/funcionario.ksy", ksy[de:ate], rf"type: {tipo_antes}\n", f"type: {tipo}\n")
    arvore["formato/funcionario.ksy"] = ksy[:de] + bloco.replace(nome_antes, nome_ieee) + ksy[ate:]
    lista = arvore["formato/lista.py"]
    i = indice(campos, nome)
    de, ate, titulo, _ = entradas_de_lista(lista)[i]
    arvore["formato/lista.py"] = lista[:de] + f'("{titulo}", "{letra}")' + lista[ate:]

    def bytes_de(valor):
        return ", ".join(f"0x{b:02X}" for b in struct.pack("<" + letra, valor))

    def de_bytes(texto_dos_bytes):
        return struct.unpack("<" + letra_antes, bytes(int(b, 16) for b in re.findall(r"0x([0-9A-F]{2})", texto_dos_bytes)))[0]

    troca_linhas_da_imagem(arvore, campos, lambda linhas: [
        f"    {{{bytes_de(de_bytes(linha))}}},\n" if k == i else linha for k, linha in enumerate(linhas)])
    teste = arvore["tests/funcionario_test.cpp"]
    largura_antes = struct.calcsize(letra_antes)

    # A tabela dos bytes do campo: cada valor com os bytes do tipo novo.
    def tabela(m):
        antigo = struct.unpack("<" + letra_antes, struct.pack("<" + letra_antes, float(m.group(1))))[0]
        if len(re.findall(r"0x", m.group(2))) != largura_antes or de_bytes(m.group(2)) != antigo:
            return m.group(0)
        return f"{{{m.group(1)}, {{{bytes_de(float(m.group(1)))}}}}}"
    teste = re.sub(r"\{(-?\d+\.\d+), \{((?:0x[0-9A-F]{2}, )*0x[0-9A-F]{2})\}\}", tabela, teste)
    # Um valor que o tipo novo arredonda, impresso com duas casas.
    rotulo_real = rotulo(arvore, nome)

    # As linhas da tabela dos blocos impressos ({código, valor, "texto"}, o
    # texto talvez em pedaços que o clang-format separou), cada uma num
    # literal só.
    def impresso(m):
        valor = struct.unpack("<" + letra, struct.pack("<" + letra, float(m.group(2))))[0]
        texto_da_linha = "".join(re.findall(r'"([^"]*)"', m.group(3)))
        texto_da_linha = re.sub(rf"({re.escape(rotulo_real)}: )-?\d+\.\d\d(?=\\n)", rf"\g<1>{valor:.2f}",
                                texto_da_linha)
        return f'{m.group(1)}{m.group(2)}, "{texto_da_linha}"}}'
    teste = re.sub(r"(\{[^{}\n]*?, )(-?\d+\.\d+),\s*((?:\"[^\"]*\"\s*)+)\}", impresso, teste)
    arvore["tests/funcionario_test.cpp"] = teste


def outro_funcionario(arvore, campos):
    main = arvore["src/main.cpp"]
    adicional = re.search(r"constexpr Valores adicional = \{([^{}]*)\};", main)
    if adicional is None:
        falta("src/main.cpp", "o funcionário adicional")

    def outro(valor):
        if valor.startswith('"'):
            return re.sub(r"\d", "8", valor) if re.search(r"\d", valor) else '"Joana"'
        return "3200.0" if "." in valor else "8"
    novo = ", ".join(outro(v) for v in argumentos(adicional.group(1)))
    main = uma_vez("src/main.cpp", main, r"constexpr Valores substituto =",
                   f"constexpr Valores outro_adicional = {{{novo}}};\nconstexpr Valores substituto =")
    main = uma_vez("src/main.cpp", main, r"\}  // namespace\n",
                   "void adiciona_outro_funcionario(std::FILE* arquivo) {\n"
                   '    escreve("\\\\n\\\\nAdicionando funcionário no final do arquivo...\\\\n\\\\n");\n'
                   "    posiciona(arquivo, fim_dos_iniciais + 1);\n"
                   "    salva_valores(outro_adicional, arquivo);\n"
                   "    mostra(arquivo, fim_dos_iniciais + 1);\n"
                   "}\n\n}  // namespace\n")
    main = uma_vez("src/main.cpp", main, r"    le_funcionarios\(arquivo, fim_dos_iniciais \+ 1\);\n",
                   "    adiciona_outro_funcionario(arquivo);\n"
                   "    le_funcionarios(arquivo, fim_dos_iniciais + 2);\n")
    arvore["src/main.cpp"] = main


MUDANCAS = {
    "alarga_texto": alarga_texto,
    "alarga_texto_sem_leitor": lambda arvore, campos: alarga_texto(arvore, campos, com_leitor=False),
    "alarga_texto_sem_ksy": lambda arvore, campos: alarga_texto(arvore, campos, com_ksy=False),
    "texto_novo": lambda arvore, campos: campo_novo(arvore, campos, "texto"),
    "natural_novo": lambda arvore, campos: campo_novo(arvore, campos, "natural"),
    "inteiro_largo": inteiro_largo,
    "renomeia": renomeia,
    "move_real": move_real,
    "tira_texto": tira_texto,
    "troca_real": troca_real,
    "outro_funcionario": outro_funcionario,
}


def main():
    if len(sys.argv) != 3 or (sys.argv[1] not in MUDANCAS and sys.argv[1] != "--descreve"):
        sys.exit(f"uso: muda_o_registro.py MUDANÇA|--descreve RAIZ (mudanças: {', '.join(MUDANCAS)})")
    mudanca, arvore = sys.argv[1], Arvore(Path(sys.argv[2]))
    campos = campos_de(arvore)
    if mudanca == "--descreve":
        for campo in campos:
            print(campo["nome"], campo["inicio"], campo["largura"], campo["tipo"])
        return
    try:
        MUDANCAS[mudanca](arvore, campos)
    except Recusada as motivo:
        print(f"{mudanca}: fica de fora: {motivo}")
        sys.exit(3)
    arvore.grava()
    print(f"{mudanca}: aplicada em {arvore.raiz}")


main()
