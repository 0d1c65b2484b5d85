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
        list(APPEND achados "  ${teste}: ${linha}")
    elseif(teste STREQUAL "execucao.novo" AND linha MATCHES "^a execução difere dos esperados$")
        set(esperado_velho ON)
    endif()
endforeach()
if(achados)
    list(SORT achados)
    list(JOIN achados "\n" achados)
    message("Pulados, e por quê:\n${achados}")
endif()
if(esperado_velho)
    message("A execução normal difere dos esperados: se a mudança é de propósito, "
        "scripts/refaz_esperado.sh refaz os esperados e as cópias nos documentos.")
endif()
