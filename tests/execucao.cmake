# Roda o programa num diretório novo e compara, byte a byte, a saída padrão,
# o arquivo de dados e o código de saída com os esperados.
#
#   -DPROGRAMA=  o executável       -DEMULADOR= o emulador, partes separadas por |
#   -DCASO=      novo, existente, argumentos ou diretorio; no Windows também
#                saida_no_arquivo, erro_no_arquivo, erro_no_arquivo_aberto,
#                travado, aberto_por_outro e saida_em_outro, pelo lançador
#   -DLANCADOR=  o lançador dos testes do Windows (tests/ajudantes/lancador.cpp)
#   -DDIRETORIO= onde rodar          -DESPERADO= diretório dos arquivos esperados
#   -DQUEBRA=    LF ou CRLF: como o console da plataforma quebra as linhas

file(REMOVE_RECURSE "${DIRETORIO}")
file(MAKE_DIRECTORY "${DIRETORIO}")
string(REPLACE "|" ";" emulador "${EMULADOR}")
set(comando ${emulador} "${PROGRAMA}")

# Um arquivo antigo, maior que o da execução e de outro conteúdo.
string(REPEAT "registro antigo que deve sumir\n" 40 antigo)
if(CASO STREQUAL "argumentos")
    list(APPEND comando funcionario.dat --ajuda -1 "")
elseif(CASO STREQUAL "diretorio")
    file(MAKE_DIRECTORY "${DIRETORIO}/funcionario.dat")
elseif(NOT CASO STREQUAL "novo")
    file(WRITE "${DIRETORIO}/funcionario.dat" "${antigo}")
endif()
# O lançador acha o programa no diretório atual.
set(modos_do_lancador
    saida_no_arquivo saida erro_no_arquivo erro travado trava aberto_por_outro aberto saida_em_outro outro
    erro_no_arquivo_aberto erro_aberto)
list(FIND modos_do_lancador "${CASO}" i)
if(i GREATER_EQUAL 0)
    math(EXPR i "${i} + 1")
    list(GET modos_do_lancador ${i} modo)
    file(COPY "${PROGRAMA}" DESTINATION "${DIRETORIO}")
    get_filename_component(nome_do_programa "${PROGRAMA}" NAME)
    set(comando ${emulador} "${LANCADOR}" ${modo} ${nome_do_programa})
endif()

execute_process(
    COMMAND ${comando}
    WORKING_DIRECTORY "${DIRETORIO}"
    OUTPUT_FILE "${DIRETORIO}/saida"
    ERROR_FILE "${DIRETORIO}/erros"
    RESULT_VARIABLE status)

# O esperado: código, saída padrão, erro padrão e arquivo de dados.
file(READ "${ESPERADO}/saida.txt" saida_completa)
set(status_esperado 1)
set(erros_esperados "")
set(dados_esperados "${ESPERADO}/funcionario.dat")
if(CASO STREQUAL "diretorio")
    set(saida_esperada "Erro ao abrir arquivo\n")
    set(dados_esperados "")
elseif(CASO STREQUAL "saida_no_arquivo")
    set(saida_esperada "")
    set(erros_esperados "A saída padrão é o próprio funcionario.dat\n")
    set(dados_esperados "${DIRETORIO}/antigo")
elseif(CASO MATCHES "^erro_no_arquivo(_aberto)?$")
    set(saida_esperada "O erro padrão é o próprio funcionario.dat\n")
    set(dados_esperados "${DIRETORIO}/antigo")
else()
    set(status_esperado 0)
    set(saida_esperada "${saida_completa}")
    if(CASO MATCHES "^(travado|aberto_por_outro)$")
        set(erros_esperados "Esperando outro programa liberar o funcionario.dat...\n")
    endif()
endif()
file(WRITE "${DIRETORIO}/antigo" "${antigo}")
if(QUEBRA STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" saida_esperada "${saida_esperada}")
    string(REPLACE "\n" "\r\n" erros_esperados "${erros_esperados}")
endif()
file(WRITE "${DIRETORIO}/saida_esperada" "${saida_esperada}")
file(WRITE "${DIRETORIO}/erros_esperados" "${erros_esperados}")

set(falhas)
if(NOT status STREQUAL status_esperado)
    list(APPEND falhas "código de saída ${status}, esperado ${status_esperado}")
endif()

function(compara atual esperado nome)
    file(READ "${atual}" bytes_atuais HEX)
    file(READ "${esperado}" bytes_esperados HEX)
    if(NOT bytes_atuais STREQUAL bytes_esperados)
        string(LENGTH "${bytes_atuais}" n)
        math(EXPR n "${n} / 2")
        set(falhas ${falhas} "${nome} difere do esperado (${n} bytes): ${atual}" PARENT_SCOPE)
    endif()
endfunction()

compara("${DIRETORIO}/saida" "${DIRETORIO}/saida_esperada" "a saída padrão")
compara("${DIRETORIO}/erros" "${DIRETORIO}/erros_esperados" "o erro padrão")
if(dados_esperados)
    compara("${DIRETORIO}/funcionario.dat" "${dados_esperados}" "funcionario.dat")
elseif(NOT IS_DIRECTORY "${DIRETORIO}/funcionario.dat")
    list(APPEND falhas "o diretório funcionario.dat foi mexido")
endif()

if(falhas)
    file(READ "${DIRETORIO}/erros" erros)
    if(erros)
        list(APPEND falhas "erro padrão:\n${erros}")
    endif()
    list(JOIN falhas "\n  " mensagem)
    message(FATAL_ERROR "caso ${CASO}:\n  ${mensagem}")
endif()
