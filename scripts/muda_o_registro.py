#!/usr/bin/env python3
"""As mudanças que um aprendiz faz no registro e na execução, aplicadas a uma
cópia da árvore, cada uma editando só o que CONTRIBUTING.md ("Mudar o
registro") diz que se edita à mão; scripts/verifica.sh (parte mudancas)
refaz então a cópia com scripts/refaz_esperado.sh e roda nela o comando de
testes, a rodada curta do bench, um fuzz curto, a conferência do pacote, as
compilações com avisos como erros e a análise estática.

Uso: muda_o_registro.py MUDANÇA RAIZ
  nome_60            o nome com 60 bytes em vez de 50
  nome_60_sem_leitor o mesmo, esquecendo a tabela de formato/lista.py
                     (o refaz tem de recusar, sem mudar nada)
  nome_60_sem_ksy    o mesmo, esquecendo formato/funcionario.ksy (o refaz
                     tem de recusar, dizendo que as duas descrições diferem)
  cargo              um campo novo, cargo, de 30 bytes, depois da data
  cpf_20             o CPF com 20 bytes em vez de 15
  salario_f4         o salário em IEEE 754 binary32 em vez de binary64
  sem_data           sem o campo data_nascimento
  setimo             um sétimo funcionário, acrescentado depois do sexto
"""
import re
import sys
from pathlib import Path

mudanca, raiz = sys.argv[1], Path(sys.argv[2])


def troca(caminho, antes, depois, vezes=1):
    """Troca um trecho exato; falha se ele não está lá tantas vezes: o
    código mudou, e esta mudança precisa acompanhá-lo."""
    arquivo = raiz / caminho
    texto = arquivo.read_text(encoding="utf-8")
    achados = texto.count(antes)
    if achados != vezes:
        sys.exit(f"{caminho}: {achados} vezes, em vez de {vezes}, o trecho\n{antes}")
    arquivo.write_text(texto.replace(antes, depois), encoding="utf-8")


def nome_60(com_leitor=True, com_ksy=True):
    troca("src/funcionario.h", "char nome[50];", "char nome[60];")
    if com_ksy:
        troca("formato/funcionario.ksy", "      - id: nome\n        type: texto\n        size: 50\n",
              "      - id: nome\n        type: texto\n        size: 60\n")
    troca("tests/funcionario_test.cpp", 'texto("Lia", 50)', 'texto("Lia", 60)')
    if com_leitor:
        troca("formato/lista.py", '("nome", "50s")', '("nome", "60s")')


def cargo():
    troca("src/funcionario.h", "    char data_nascimento[11];\n",
          "    char data_nascimento[11];\n    char cargo[30];\n")
    troca("src/funcionario.h",
          'campo_de<decltype(Funcionario::salario)>("salario", data_nascimento.fim());',
          'campo_de<decltype(Funcionario::salario)>("salario", cargo.fim());')
    troca("src/funcionario.h", "inline constexpr Campo salario =\n",
          'inline constexpr Campo cargo = campo_de<decltype(Funcionario::cargo)>("cargo", data_nascimento.fim());\n'
          "inline constexpr Campo salario =\n")
    troca("src/funcionario.h", "campo::data_nascimento,", "campo::data_nascimento, campo::cargo,")
    troca("src/funcionario.h", "decltype(Funcionario::salario) salario);",
          'decltype(Funcionario::salario) salario,\n'
          '                                         const char* cargo = "");')
    troca("src/funcionario.cpp", "decltype(Funcionario::salario) salario) {",
          "decltype(Funcionario::salario) salario, const char* cargo) {")
    troca("src/funcionario.cpp", "    copia_texto(registro->data_nascimento, data_nascimento);\n",
          "    copia_texto(registro->data_nascimento, data_nascimento);\n"
          "    copia_texto(registro->cargo, cargo);\n")
    troca("src/funcionario.cpp", "    codifica_campo(registro.salario, &imagem[campo::salario.inicio]);\n",
          "    codifica_campo(registro.cargo, &imagem[campo::cargo.inicio]);\n"
          "    codifica_campo(registro.salario, &imagem[campo::salario.inicio]);\n")
    troca("src/funcionario.cpp", "    decodifica_campo(&imagem[campo::salario.inicio], registro.salario);\n",
          "    decodifica_campo(&imagem[campo::cargo.inicio], registro.cargo);\n"
          "    decodifica_campo(&imagem[campo::salario.inicio], registro.salario);\n")
    troca("src/funcionario.cpp", '    poe_texto("\\nSalário: ");\n',
          '    poe_texto("\\nCargo: ");\n    poe(registro.cargo, comprimento(registro.cargo));\n'
          '    poe_texto("\\nSalário: ");\n')
    troca("formato/funcionario.ksy", "      - id: salario\n",
          "      - id: cargo\n        type: texto\n        size: 30\n        doc: como `nome`\n"
          "      - id: salario\n")
    troca("formato/lista.py", '("nascimento", "11s"),', '("nascimento", "11s"), ("cargo", "30s"),')
    # Os bytes e os blocos conhecidos do teste do módulo: o cargo vazio.
    troca("tests/funcionario_test.cpp", '    texto("01/01/1980", 11),\n',
          '    texto("01/01/1980", 11),\n    texto("", 30),\n')
    teste = raiz / "tests/funcionario_test.cpp"
    texto = teste.read_text(encoding="utf-8")
    teste.write_text(re.sub(r'\\nSalário: ', r"\\nCargo: \\nSalário: ", texto), encoding="utf-8")
    # Os dados da execução, com o cargo de cada um.
    troca("src/main.cpp", "    decltype(Funcionario::salario) salario;\n};",
          "    decltype(Funcionario::salario) salario;\n    const char* cargo;\n};")
    for salario, cargo_ in [("3000.0", "Gerente"), ("500.0", "Estagiário"), ("1000.0", "Analista"),
                            ("1500.0", "Analista"), ("900.0", "Secretária"), ("2500.0", "Contadora"),
                            ("5000.0", "Diretora")]:
        troca("src/main.cpp", f", {salario}}}", f', {salario}, "{cargo_}"}}')
    troca("src/main.cpp", "                       valores.salario),",
          "                       valores.salario, valores.cargo),")


def cpf_20():
    troca("src/funcionario.h", "char cpf[15];", "char cpf[20];")
    troca("formato/funcionario.ksy", "      - id: cpf\n        type: texto\n        size: 15\n",
          "      - id: cpf\n        type: texto\n        size: 20\n")
    troca("formato/lista.py", '("cpf", "15s")', '("cpf", "20s")')
    troca("tests/funcionario_test.cpp", 'texto("000.000.000-00", 15)', 'texto("000.000.000-00", 20)')


def salario_f4():
    troca("src/funcionario.h", "    double salario;\n", "    float salario;\n")
    troca("formato/funcionario.ksy", "      - id: salario\n        type: f8\n        doc: IEEE 754 binary64\n",
          "      - id: salario\n        type: f4\n        doc: IEEE 754 binary32\n")
    troca("formato/lista.py", '("salário", "d")', '("salário", "f")')
    # Os bytes e os blocos conhecidos: o salário em binary32, e um salário
    # que o binary32 não tem, arredondado.
    troca("tests/funcionario_test.cpp", "    {0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xA7, 0x40},\n",
          "    {0x00, 0x80, 0x3B, 0x45},\n")
    for antes, depois in [("{3000.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0xA7, 0x40}}", "{3000.0, {0x00, 0x80, 0x3B, 0x45}}"),
                          ("{1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}}", "{1.0, {0x00, 0x00, 0x80, 0x3F}}"),
                          ("{-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}}", "{-2.5, {0x00, 0x00, 0x20, 0xC0}}"),
                          ("{0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}}", "{0.1, {0xCD, 0xCC, 0xCC, 0x3D}}"),
                          ("Salário: 1234567.89", "Salário: 1234567.88")]:
        troca("tests/funcionario_test.cpp", antes, depois)


def sem_data():
    troca("src/funcionario.h", "    char data_nascimento[11];\n", "")
    troca("src/funcionario.h", "inline constexpr Campo data_nascimento =\n"
          '    campo_de<decltype(Funcionario::data_nascimento)>("data_nascimento", cpf.fim());\n', "")
    troca("src/funcionario.h", 'campo_de<decltype(Funcionario::salario)>("salario", data_nascimento.fim());',
          'campo_de<decltype(Funcionario::salario)>("salario", cpf.fim());')
    troca("src/funcionario.h", " campo::data_nascimento,", "")
    troca("src/funcionario.h", "const char* cpf, const char* data_nascimento,", "const char* cpf,")
    troca("src/funcionario.cpp", "const char* cpf, const char* data_nascimento,", "const char* cpf,")
    for linha in ["    copia_texto(registro->data_nascimento, data_nascimento);\n",
                  "    codifica_campo(registro.data_nascimento, &imagem[campo::data_nascimento.inicio]);\n",
                  "    decodifica_campo(&imagem[campo::data_nascimento.inicio], registro.data_nascimento);\n",
                  '    poe_texto("\\nData de Nascimento: ");\n'
                  "    poe(registro.data_nascimento, comprimento(registro.data_nascimento));\n"]:
        troca("src/funcionario.cpp", linha, "")
    troca("formato/funcionario.ksy", "      - id: data_nascimento\n        type: texto\n        size: 11\n"
          "        doc: como `nome` (dd/mm/aaaa enche o campo com o terminador)\n", "")
    troca("formato/lista.py", ' ("nascimento", "11s"),', "")
    # Os bytes e os blocos conhecidos do teste do módulo, sem a data.
    troca("tests/funcionario_test.cpp", '    texto("01/01/1980", 11),\n', "")
    troca("tests/funcionario_test.cpp", '"000.000.000-00", "01/01/1980", 3000.0', '"000.000.000-00", 3000.0', vezes=2)
    troca("tests/funcionario_test.cpp", '\n                                    "\\nData de Nascimento: 01/01/1980"', "")
    troca("tests/funcionario_test.cpp", "Data de Nascimento: \\n", "", vezes=4)
    troca("tests/funcionario_test.cpp", '.find("1980\\nSalário', '.find("000.000.000-00\\nSalário')
    # Os dados da execução, sem a data de cada um.
    troca("src/main.cpp", "    const char* data_nascimento;\n", "")
    main = raiz / "src/main.cpp"
    texto = main.read_text(encoding="utf-8")
    texto, datas = re.subn(r'(, "[0-9.-]{14}"), "\d\d/\d\d/\d{4}"', r"\1", texto)
    if datas != 7:
        sys.exit(f"src/main.cpp: {datas} datas, em vez de 7")
    main.write_text(texto, encoding="utf-8")
    troca("src/main.cpp", "valores.cpf, valores.data_nascimento,", "valores.cpf,")


def setimo():
    troca("src/main.cpp", "constexpr Valores substituto =",
          'constexpr Valores outro_adicional = {8, "Joana", "888.888.888-88", "08/08/1985", 3200.0};\n'
          "constexpr Valores substituto =")
    troca("src/main.cpp", "}  // namespace\n",
          "void adiciona_outro_funcionario(std::FILE* arquivo) {\n"
          '    escreve("\\n\\nAdicionando funcionário no final do arquivo...\\n\\n");\n'
          "    posiciona(arquivo, fim_dos_iniciais + 1);\n"
          "    salva_valores(outro_adicional, arquivo);\n"
          "    mostra(arquivo, fim_dos_iniciais + 1);\n"
          "}\n\n}  // namespace\n")
    troca("src/main.cpp", "    le_funcionarios(arquivo, fim_dos_iniciais + 1);\n",
          "    adiciona_outro_funcionario(arquivo);\n"
          "    le_funcionarios(arquivo, fim_dos_iniciais + 2);\n")


{"nome_60": nome_60, "nome_60_sem_leitor": lambda: nome_60(com_leitor=False),
 "nome_60_sem_ksy": lambda: nome_60(com_ksy=False),
 "cargo": cargo, "cpf_20": cpf_20, "salario_f4": salario_f4, "sem_data": sem_data, "setimo": setimo}[mudanca]()
print(f"{mudanca}: aplicada em {raiz}")
