meta:
  id: funcionario
  title: Registros de funcionário de tamanho fixo (funcionario.dat)
  file-extension: dat
  endian: le
  encoding: UTF-8
doc: |
  O arquivo é só uma sequência de registros, todos do mesmo tamanho: sem
  cabeçalho, sem separador, sem contagem. O registro k (contado de 0) começa
  no byte k vezes o tamanho do registro. Os números têm o byte menos
  significativo primeiro em qualquer máquina. Um arquivo que termina num
  pedaço de registro não é um arquivo de registros.
seq:
  - id: registros
    type: registro
    repeat: eos
types:
  registro:
    doc: Um funcionário, os campos um logo depois do outro.
    seq:
      - id: codigo
        type: s4
        doc: inteiro de 32 bits com sinal, complemento de 2
      - id: nome
        type: texto
        size: 50
        doc: texto UTF-8, um byte zero, zeros até o fim do campo
      - id: cpf
        type: texto
        size: 15
        doc: como `nome` (ddd.ddd.ddd-dd enche o campo com o terminador)
      - id: data_nascimento
        type: texto
        size: 11
        doc: como `nome` (dd/mm/aaaa enche o campo com o terminador)
      - id: salario
        type: f8
        doc: IEEE 754 binary64
  texto:
    doc: |
      Um campo de texto: o texto, um byte zero e zeros até o fim do campo. O
      texto mais longo tem um byte a menos que o campo, de modo que o último
      byte do campo é sempre zero.
    seq:
      - id: valor
        type: strz
        size-eos: true
    instances:
      ultimo_byte:
        pos: _io.size - 1
        type: u1
        valid: 0
        doc: o último byte do campo, sempre zero
