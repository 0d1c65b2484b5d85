#!/usr/bin/env python3
"""Os campos do registro como formato/funcionario.ksy os descreve, lidos com
um leitor de YAML (python3-yaml): o nome, onde começa, a largura, o tipo e o
texto de cada um. Os testes e scripts/refaz_esperado.sh tiram o formato
daqui, em vez de escrever os números de novo.

Uso: descricao.py KSY                  um campo por linha: nome início largura tipo
     descricao.py KSY --tamanho        o tamanho do registro
     descricao.py KSY --confere PROGRAMA...
                                       confere a descrição com a tabela do
                                       módulo do registro, que PROGRAMA
                                       (tests/ajudantes/campos.cpp) escreve
"""
import re
import struct
import subprocess
import sys
from pathlib import Path
from typing import NamedTuple

# Os tipos de número que a descrição pode usar, com o formato do struct de
# cada um: inteiros de 1, 2, 4 e 8 bytes, com sinal (sN) e sem (uN), e IEEE
# 754 binary32 e binary64 (f4, f8).
STRUCT = {"s1": "b", "s2": "h", "s4": "i", "s8": "q", "u1": "B", "u2": "H", "u4": "I", "u8": "Q",
          "f4": "f", "f8": "d"}
NUMEROS = {tipo: struct.calcsize("<" + letra) for tipo, letra in STRUCT.items()}


class Campo(NamedTuple):
    nome: str
    inicio: int
    largura: int
    tipo: str  # um de NUMEROS, ou texto
    doc: str

    @property
    def fim(self):
        return self.inicio + self.largura


def campos(ksy):
    """Os campos de um registro, na ordem, com os deslocamentos somados."""
    try:
        import yaml
    except ImportError:
        print("pulado: falta o leitor de YAML do Python (instale python3-yaml)")
        sys.exit(77)
    descricao = yaml.safe_load(Path(ksy).read_text(encoding="utf-8"))
    lidos, inicio = [], 0
    for campo in descricao["types"]["registro"]["seq"]:
        tipo = campo.get("type")
        if "size" not in campo and tipo not in NUMEROS:
            sys.exit(f"{ksy}: o campo {campo['id']} é do tipo {tipo}, que este leitor não conhece "
                     f"(conhece texto, com size, e {', '.join(NUMEROS)})")
        largura = campo["size"] if "size" in campo else NUMEROS[tipo]
        lidos.append(Campo(campo["id"], inicio, largura, tipo, campo.get("doc", "").strip()))
        inicio += largura
    return lidos


def tamanho(lidos):
    return lidos[-1].fim


def imagem(lidos, valores):
    """A imagem de um registro com estes valores, na ordem dos campos: o
    código e o salário como números, os textos em bytes."""
    partes = []
    for campo, valor in zip(lidos, valores, strict=True):
        if campo.tipo == "texto":
            partes.append(struct.pack(f"{campo.largura}s", valor))
        else:
            partes.append(struct.pack("<" + STRUCT[campo.tipo], valor))
    return b"".join(partes)


def valores(lidos, registro):
    """Os valores dos campos de um registro (os seus bytes), na ordem: cada
    número pelo seu tipo e largura, cada texto em bytes, até o fim do campo."""
    return [registro[c.inicio:c.fim] if c.tipo == "texto" else
            struct.unpack_from("<" + STRUCT[c.tipo], registro, c.inicio)[0] for c in lidos]


# O que o texto (doc) de cada tipo de número diz dele.
PALAVRAS = {**{f"s{n}": f"inteiro de {8 * n} bits com sinal" for n in (1, 2, 4, 8)},
            **{f"u{n}": f"inteiro de {8 * n} bits sem sinal" for n in (1, 2, 4, 8)},
            "f4": "IEEE 754 binary32", "f8": "IEEE 754 binary64"}


def palavras_erradas(ksy):
    """Os textos da descrição que não dizem o campo como ele é: um número
    cujo doc não tem as palavras do seu tipo, ou diz outro tamanho ("de 32
    bits", "binary64"); um texto que diz que um valor de N caracteres "enche
    o campo com o terminador" num campo que não tem N + 1 bytes. Cada um com
    a linha da .ksy onde está."""
    linhas = Path(ksy).read_text(encoding="utf-8").splitlines()
    erros = []
    for campo in campos(ksy):
        inicio = next(i for i, linha in enumerate(linhas) if linha.strip() == f"- id: {campo.nome}")
        onde = next((i for i in range(inicio + 1, len(linhas))
                     if linhas[i].strip().startswith("doc:") or linhas[i].strip().startswith("- id:")), inicio)
        lugar = f"{ksy}:{onde + 1}"
        if campo.tipo in PALAVRAS:
            certas = PALAVRAS[campo.tipo]
            outras = [p for p in re.findall(r"de \d+ bits|binary\d+", campo.doc) if p not in certas]
            if certas not in campo.doc or outras:
                erros.append(f"{lugar}: {campo.nome} é {campo.tipo}, e o doc diz \"{campo.doc}\" "
                             f"(devia dizer \"{certas}\")")
        for valor in re.findall(r"([^\s(]+) enche o campo com o terminador", campo.doc):
            if len(valor) + 1 != campo.largura:
                erros.append(f"{lugar}: {campo.nome} tem {campo.largura} bytes, e o doc diz que {valor} "
                             f"({len(valor)} caracteres) o enche com o terminador")
    return erros


def confere(ksy, programa):
    """A tabela do módulo do registro é a da descrição, e os textos da
    descrição dizem os campos como eles são?"""
    erradas = palavras_erradas(ksy)
    if erradas:
        print(f"FALHA: o texto de {ksy} não diz o campo como ele é:")
        print("\n".join(f"  {erro}" for erro in erradas))
        sys.exit(1)
    saida = subprocess.run(programa, capture_output=True, check=True, text=True).stdout
    linhas = [linha.split() for linha in saida.splitlines()]
    do_programa = [(nome, int(inicio), int(largura), tipo) for nome, inicio, largura, tipo in linhas[:-1]]
    da_descricao = [(c.nome, c.inicio, c.largura, c.tipo) for c in campos(ksy)]
    tamanho_do_programa = int(linhas[-1][1])
    if do_programa == da_descricao and tamanho_do_programa == tamanho(campos(ksy)):
        print(f"ok: src/funcionario.h e {ksy}: os mesmos {len(do_programa)} campos, "
              f"{tamanho_do_programa} bytes")
        return
    print(f"FALHA: src/funcionario.h (campos) e {ksy} descrevem registros diferentes:")
    print(f"  {'src/funcionario.h':<36} {ksy}")
    vazio = ("-", "", "", "")
    for k in range(max(len(do_programa), len(da_descricao))):
        a = do_programa[k] if k < len(do_programa) else vazio
        b = da_descricao[k] if k < len(da_descricao) else vazio
        marca = "  " if a == b else "≠ "
        print(f"{marca}{' '.join(map(str, a)):<36} {' '.join(map(str, b))}")
    print(f"  tamanho {tamanho_do_programa:<28} tamanho {tamanho(campos(ksy))}")
    sys.exit(1)


def main():
    ksy = sys.argv[1]
    if sys.argv[2:3] == ["--confere"]:
        confere(ksy, sys.argv[3:])
    elif sys.argv[2:3] == ["--tamanho"]:
        print(tamanho(campos(ksy)))
    else:
        for campo in campos(ksy):
            print(campo.nome, campo.inicio, campo.largura, campo.tipo)


if __name__ == "__main__":
    main()
