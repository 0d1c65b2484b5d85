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
#   -DPYTHON=    o Python, que lê da descrição do formato os campos de uma
#                diferença no arquivo (sem ele, a diferença sai sem o campo)
#   -DDESCRICAO= tests/descricao.py    -DFORMATO= formato/funcionario.ksy

cmake_minimum_required(VERSION 3.25)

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

find_program(DIFF diff)

# Os bytes de 2 algarismos hexadecimais em hexa, separados por espaço.
function(bytes_separados hexa variavel)
    string(REGEX REPLACE "(..)" "\\1 " separados "${hexa}")
    string(STRIP "${separados}" separados)
    set(${variavel} "${separados}" PARENT_SCOPE)
endfunction()

# Os bytes de um texto, todos: os que se imprimem como são, os outros (o
# byte zero, as aspas, a barra, o ponto e vírgula, um byte de um caractere
# acentuado) como \xHH, e uma fileira de zeros como \x00×N. Um campo
# alargado mostra o que se moveu para dentro dele.
function(texto_visivel bytes variavel)
    string(REGEX MATCHALL ".." pares "${bytes}")
    set(visivel "")
    set(zeros 0)
    foreach(par IN LISTS pares)
        if(par STREQUAL "00")
            math(EXPR zeros "${zeros} + 1")
            continue()
        endif()
        if(zeros EQUAL 1)
            string(APPEND visivel "\\x00")
        elseif(zeros GREATER 1)
            string(APPEND visivel "\\x00×${zeros}")
        endif()
        set(zeros 0)
        math(EXPR codigo "0x${par}")
        if(codigo GREATER_EQUAL 32 AND codigo LESS 127 AND NOT codigo EQUAL 34 AND NOT codigo EQUAL 59
           AND NOT codigo EQUAL 92)
            string(ASCII ${codigo} caractere)
            string(APPEND visivel "${caractere}")
        else()
            string(APPEND visivel "\\x${par}")
        endif()
    endforeach()
    if(zeros EQUAL 1)
        string(APPEND visivel "\\x00")
    elseif(zeros GREATER 1)
        string(APPEND visivel "\\x00×${zeros}")
    endif()
    set(${variavel} "\"${visivel}\"" PARENT_SCOPE)
endfunction()

# O valor do campo que começa no byte inicio dos bytes dados em
# hexadecimal, como ele se lê, pelo tipo que a descrição lhe dá: um texto em
# todos os seus bytes (texto_visivel), um inteiro de até 4 bytes como
# número, os outros números nos seus bytes.
function(valor_do_campo hexa tipo inicio largura variavel)
    math(EXPR de "${inicio} * 2")
    math(EXPR n "${largura} * 2")
    string(SUBSTRING "${hexa}" ${de} ${n} bytes)
    if(tipo MATCHES "^([su])([124])$")
        set(sinal ${CMAKE_MATCH_1})
        # O menos significativo primeiro: os pares de algarismos ao contrário.
        set(invertido "")
        string(REGEX MATCHALL ".." pares "${bytes}")
        foreach(par IN LISTS pares)
            set(invertido "${par}${invertido}")
        endforeach()
        math(EXPR valor "0x${invertido}")
        math(EXPR limite "1 << (8 * ${largura} - 1)")
        if(sinal STREQUAL "s" AND valor GREATER_EQUAL limite)
            math(EXPR valor "${valor} - 2 * ${limite}")
        endif()
    elseif(tipo STREQUAL "texto")
        texto_visivel("${bytes}" valor)
    else()
        bytes_separados("${bytes}" valor)
    endif()
    set(${variavel} "${valor}" PARENT_SCOPE)
endfunction()

# Onde um funcionario.dat difere do esperado: o primeiro byte, o registro e o
# campo, e o valor do campo nos dois.
function(primeira_diferenca atual esperado bytes_atuais bytes_esperados variavel)
    string(LENGTH "${bytes_atuais}" na)
    string(LENGTH "${bytes_esperados}" ne)
    set(n ${na})
    if(ne LESS n)
        set(n ${ne})
    endif()
    set(byte 0)
    set(i 0)
    while(i LESS n)
        string(SUBSTRING "${bytes_atuais}" ${i} 2 a)
        string(SUBSTRING "${bytes_esperados}" ${i} 2 e)
        if(NOT a STREQUAL e)
            break()
        endif()
        math(EXPR i "${i} + 2")
        math(EXPR byte "${byte} + 1")
    endwhile()
    math(EXPR na "${na} / 2")
    math(EXPR ne "${ne} / 2")
    if(i EQUAL n)
        set(${variavel} "tem ${na} bytes, o esperado ${ne}, iguais nos ${byte} primeiros" PARENT_SCOPE)
        return()
    endif()
    # O tamanho de um registro: o do arquivo esperado pelos registros da
    # última listagem da saída esperada.
    string(FIND "${saida_completa}" "Lendo funcionários do arquivo..." ultima REVERSE)
    string(SUBSTRING "${saida_completa}" ${ultima} -1 listagem)
    string(REGEX MATCHALL "\nFuncionario de código " blocos "${listagem}")
    list(LENGTH blocos registros)
    math(EXPR tamanho "${ne} / ${registros}")
    math(EXPR registro "${byte} / ${tamanho}")
    math(EXPR no_registro "${byte} % ${tamanho}")
    # O campo, da descrição do formato.
    set(nome "")
    set(inicio 0)
    set(largura ${tamanho})
    if(PYTHON)
        execute_process(COMMAND "${PYTHON}" "${DESCRICAO}" "${FORMATO}" OUTPUT_VARIABLE campos
            RESULT_VARIABLE lidos)
        if(NOT lidos EQUAL 0)
            set(campos "")
        endif()
        string(REPLACE "\n" ";" campos "${campos}")
        foreach(campo IN LISTS campos)
            string(REPLACE " " ";" campo "${campo}")
            list(GET campo 0 nome_do_campo)
            list(GET campo 1 de)
            list(GET campo 2 n)
            list(GET campo 3 tipo_do_campo)
            math(EXPR fim "${de} + ${n}")
            if(no_registro GREATER_EQUAL de AND no_registro LESS fim)
                set(nome ${nome_do_campo})
                set(tipo ${tipo_do_campo})
                set(inicio ${de})
                set(largura ${n})
                break()
            endif()
        endforeach()
    endif()
    math(EXPR inicio "${registro} * ${tamanho} + ${inicio}")
    math(EXPR fim "${inicio} + ${largura} - 1")
    if(nome STREQUAL "")
        set(${variavel} "difere no byte ${byte}: registro ${registro} (bytes ${inicio} a ${fim})" PARENT_SCOPE)
        return()
    endif()
    valor_do_campo("${bytes_esperados}" ${tipo} ${inicio} ${largura} valor_esperado)
    valor_do_campo("${bytes_atuais}" ${tipo} ${inicio} ${largura} valor_atual)
    set(${variavel} "difere no byte ${byte}: registro ${registro}, campo ${nome} (bytes ${inicio} a ${fim}): esperado ${valor_esperado}, achado ${valor_atual}" PARENT_SCOPE)
endfunction()

# Compara byte a byte; a diferença de um texto vem como diff -u, a de um
# funcionario.dat, pelo registro e campo.
function(compara atual esperado nome)
    if(NOT EXISTS "${atual}")
        set(falhas ${falhas} "${nome} não existe: ${atual}" PARENT_SCOPE)
        set(faltou ON PARENT_SCOPE)
        return()
    endif()
    file(READ "${atual}" bytes_atuais HEX)
    file(READ "${esperado}" bytes_esperados HEX)
    if(bytes_atuais STREQUAL bytes_esperados)
        return()
    endif()
    if(nome STREQUAL "funcionario.dat")
        primeira_diferenca("${atual}" "${esperado}" "${bytes_atuais}" "${bytes_esperados}" onde)
        set(falhas ${falhas} "${nome} ${onde}: ${atual}" PARENT_SCOPE)
    elseif(DIFF)
        execute_process(COMMAND ${DIFF} -u --label "esperado" --label "${nome}" "${esperado}" "${atual}"
            OUTPUT_VARIABLE diferenca)
        string(STRIP "${diferenca}" diferenca)
        set(falhas ${falhas} "${nome} difere do esperado: ${atual}\n${diferenca}" PARENT_SCOPE)
    else()
        set(falhas ${falhas} "${nome} difere do esperado: ${atual}" PARENT_SCOPE)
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
    # Uma execução completa, no seu código de saída, cuja saída ou arquivo
    # diferem: um esperado velho, que a atualização explica, e o resumo do
    # ctest diz uma vez (resumo.cmake). Um arquivo que falta ou outro código
    # são uma falha do programa.
    if(NOT faltou AND status STREQUAL status_esperado)
        list(APPEND falhas "a execução difere dos esperados")
    endif()
    list(JOIN falhas "\n" mensagem)
    # O texto como está, sem a formatação de um erro do CMake, que mexeria
    # nas linhas da diferença.
    message(NOTICE "${mensagem}")
    message(FATAL_ERROR "caso ${CASO}: a execução não é a esperada")
endif()
