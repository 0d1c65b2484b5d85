# Desfaz uma instalação: apaga cada arquivo de install_manifest.txt (os
# caminhos como estão, também com espaços) e, depois, a pasta dos documentos
# do programa com as suas subpastas, se ficaram vazias. O alvo desinstala o
# roda:
#
#   cmake --build build/padrao --target desinstala
#
#   -DMANIFESTO=  o install_manifest.txt     -DDOCUMENTOS= a pasta relativa dos documentos
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFESTO}")
    message(FATAL_ERROR "não há ${MANIFESTO}: nada foi instalado desta compilação")
endif()
file(STRINGS "${MANIFESTO}" arquivos ENCODING UTF-8)
set(pastas)
foreach(arquivo IN LISTS arquivos)
    if(EXISTS "${arquivo}" OR IS_SYMLINK "${arquivo}")
        file(REMOVE "${arquivo}")
        message(STATUS "apagado: ${arquivo}")
    endif()
    string(FIND "${arquivo}" "/${DOCUMENTOS}/" fim)
    if(fim GREATER_EQUAL 0)
        string(LENGTH "/${DOCUMENTOS}" n)
        math(EXPR fim "${fim} + ${n}")
        string(SUBSTRING "${arquivo}" 0 ${fim} pasta)
        list(APPEND pastas "${pasta}")
    endif()
endforeach()
list(REMOVE_DUPLICATES pastas)
foreach(pasta IN LISTS pastas)
    if(NOT IS_DIRECTORY "${pasta}")
        continue()
    endif()
    # As subpastas das mais fundas para as mais rasas, e por fim a própria.
    file(GLOB_RECURSE conteudo LIST_DIRECTORIES true "${pasta}/*")
    list(SORT conteudo ORDER DESCENDING)
    foreach(subpasta IN LISTS conteudo ITEMS "${pasta}")
        file(GLOB resto "${subpasta}/*")
        if(IS_DIRECTORY "${subpasta}" AND NOT resto)
            file(REMOVE_RECURSE "${subpasta}")
            message(STATUS "apagada: ${subpasta}")
        endif()
    endforeach()
endforeach()
