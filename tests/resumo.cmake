# Depois dos testes (CTEST_CUSTOM_POST_TEST, em CTestCustom.cmake), do
# relatório que o ctest escreve enquanto roda: o que ficou pulado e por quê
# (cada teste pulado e cada linha pulada de um caso de falha dizem "pulado" e
# o motivo; o resumo do ctest só diz "(Skipped)"); e, uma vez, como refazer
# os esperados, se a execução normal num diretório novo (execucao.novo) foi
# até o fim mas difere deles, a única diferença que a atualização explica.
# Nunca falha.
#
#   cmake -DRELATORIO=Testing/Temporary/LastTest.log.tmp -P resumo.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${RELATORIO}")
    return()
endif()
file(STRINGS "${RELATORIO}" linhas ENCODING UTF-8)
set(achados)
set(teste)
set(esperado_velho OFF)
foreach(linha IN LISTS linhas)
    if(linha MATCHES "^[0-9]+/[0-9]+ Test: (.+)$")
        set(teste "${CMAKE_MATCH_1}")
    elseif(linha MATCHES "^pulado")
        # Os testes de um mesmo motivo numa linha só.
        string(MD5 chave "${linha}")
        if(NOT DEFINED motivo_${chave})
            set(motivo_${chave} "${linha}")
            list(APPEND achados ${chave})
        endif()
        list(APPEND testes_${chave} "${teste}")
    elseif(teste STREQUAL "execucao.novo" AND linha MATCHES "^a execução difere dos esperados$")
        set(esperado_velho ON)
    endif()
endforeach()
if(achados)
    set(texto)
    foreach(chave IN LISTS achados)
        list(JOIN testes_${chave} ", " testes)
        list(APPEND texto "  ${testes}: ${motivo_${chave}}")
    endforeach()
    list(SORT texto)
    list(JOIN texto "\n" texto)
    message("Pulados, e por quê:\n${texto}")
endif()
if(esperado_velho)
    message("A execução normal difere dos esperados: se a mudança é de propósito, "
        "scripts/refaz_esperado.sh refaz os esperados e as cópias nos documentos.")
endif()
