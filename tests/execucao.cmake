# Roda o programa num diretório novo e compara, byte a byte, a saída padrão,
# o arquivo de dados e o código de saída com os esperados.
#
#   -DPROGRAMA=  o executável       -DEMULADOR= o emulador, partes separadas por |
#   -DCASO=      novo, existente, argumentos ou diretorio
#   -DDIRETORIO= onde rodar          -DESPERADO= diretório dos arquivos esperados
#   -DQUEBRA=    LF ou CRLF: como a saída padrão da plataforma quebra as linhas

file(REMOVE_RECURSE "${DIRETORIO}")
file(MAKE_DIRECTORY "${DIRETORIO}")
string(REPLACE "|" ";" emulador "${EMULADOR}")
set(argumentos)

if(CASO STREQUAL "existente")
    # Um arquivo antigo, maior que o da execução e de outro conteúdo.
    string(REPEAT "registro antigo que deve sumir\n" 40 antigo)
    file(WRITE "${DIRETORIO}/funcionario.dat" "${antigo}")
elseif(CASO STREQUAL "argumentos")
    set(argumentos funcionario.dat --ajuda -1 "")
elseif(CASO STREQUAL "diretorio")
    file(MAKE_DIRECTORY "${DIRETORIO}/funcionario.dat")
endif()

execute_process(
    COMMAND ${emulador} "${PROGRAMA}" ${argumentos}
    WORKING_DIRECTORY "${DIRETORIO}"
    OUTPUT_FILE "${DIRETORIO}/saida"
    ERROR_FILE "${DIRETORIO}/erros"
    RESULT_VARIABLE status)

if(CASO STREQUAL "diretorio")
    set(status_esperado 1)
    file(WRITE "${DIRETORIO}/saida_esperada" "Erro ao abrir arquivo\n")
else()
    set(status_esperado 0)
    file(READ "${ESPERADO}/saida.txt" texto)
    file(WRITE "${DIRETORIO}/saida_esperada" "${texto}")
endif()
if(QUEBRA STREQUAL "CRLF")
    file(READ "${DIRETORIO}/saida_esperada" texto)
    string(REPLACE "\n" "\r\n" texto "${texto}")
    file(WRITE "${DIRETORIO}/saida_esperada" "${texto}")
endif()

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
if(CASO STREQUAL "diretorio")
    if(NOT IS_DIRECTORY "${DIRETORIO}/funcionario.dat")
        list(APPEND falhas "o diretório funcionario.dat foi mexido")
    endif()
else()
    compara("${DIRETORIO}/funcionario.dat" "${ESPERADO}/funcionario.dat" "funcionario.dat")
endif()

if(falhas)
    file(READ "${DIRETORIO}/erros" erros)
    if(erros)
        list(APPEND falhas "erro padrão:\n${erros}")
    endif()
    list(JOIN falhas "\n  " mensagem)
    message(FATAL_ERROR "caso ${CASO}:\n  ${mensagem}")
endif()
