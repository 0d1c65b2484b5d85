# Depois dos testes (CTEST_CUSTOM_POST_TEST, em CTestCustom.cmake): o que
# ficou pulado e por quê, do relatório que o ctest escreve enquanto roda,
# onde cada teste pulado e cada linha pulada de um caso de falha dizem
# "pulado" e o motivo. O resumo do ctest só diz "(Skipped)". Nunca falha.
#
#   cmake -DRELATORIO=Testing/Temporary/LastTest.log.tmp -P pulados.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${RELATORIO}")
    return()
endif()
file(STRINGS "${RELATORIO}" linhas ENCODING UTF-8)
set(achados)
set(teste)
foreach(linha IN LISTS linhas)
    if(linha MATCHES "^[0-9]+/[0-9]+ Test: (.+)$")
        set(teste "${CMAKE_MATCH_1}")
    elseif(linha MATCHES "^pulado")
        list(APPEND achados "  ${teste}: ${linha}")
    endif()
endforeach()
if(achados)
    list(SORT achados)
    list(JOIN achados "\n" achados)
    message("Pulados, e por quê:\n${achados}")
endif()
