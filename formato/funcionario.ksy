meta:
  id: funcionario
  title: Registros de funcionário de tamanho fixo (funcionario.dat)
  file-extension: dat
  endian: le
  encoding: UTF-8
doc: |
  O arquivo é só uma sequência de registros de 88 bytes: sem cabeçalho, sem
  separador, sem contagem. O registro k (contado de 0) começa no byte k × 88.
  Os números têm o byte menos significativo primeiro em qualquer máquina.
  Um arquivo cujo tamanho não é múltiplo de 88 não é um arquivo de registros.
seq:
  - id: registros
    type: registro
    size: 88
    repeat: eos
types:
  registro:
    doc: |
      Um funcionário. Cada campo de texto guarda um texto UTF-8 seguido de um
      byte zero e de zeros até o fim do campo; o texto mais longo tem um byte a
      menos que o campo, de modo que o último byte do campo é sempre zero.
    seq:
      - id: codigo
        type: s4
        doc: inteiro de 32 bits com sinal, complemento de 2, little-endian
      - id: nome
        type: strz
        size: 49
        doc: bytes do texto (UTF-8), um byte zero, zeros até o fim do campo
      - id: fim_do_nome
        contents: [0]
        doc: o último byte do campo de 50 bytes do nome
      - id: cpf
        type: strz
        size: 14
        doc: como nome (ddd.ddd.ddd-dd enche o campo com o terminador)
      - id: fim_do_cpf
        contents: [0]
        doc: o último byte do campo de 15 bytes do CPF
      - id: data_nascimento
        type: strz
        size: 10
        doc: como nome (dd/mm/aaaa enche o campo com o terminador)
      - id: fim_da_data_nascimento
        contents: [0]
        doc: o último byte do campo de 11 bytes da data de nascimento
      - id: salario
        type: f8
        doc: IEEE 754 binary64, little-endian
