# Desfaz uma instalação: apaga cada arquivo de install_manifest.txt (os
# caminhos como estão, também com espaços) e, depois, cada pasta que a
# instalação encheu e que ficou vazia (bin/, share/man/man1/, a dos
# documentos), das mais fundas para as mais rasas, sem chegar à pasta comum
# a todos os arquivos, o prefixo. Uma pasta em que resta algo fica. O alvo
# desinstala o roda:
#
#   cmake --build build/padrao --target desinstala
#
#   -DMANIFESTO=  o install_manifest.txt
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${MANIFESTO}")
    message(FATAL_ERROR "não há ${MANIFESTO}: nada foi instalado desta compilação")
endif()
file(STRINGS "${MANIFESTO}" arquivos ENCODING UTF-8)
if(NOT arquivos)
    return()
endif()
# Se o caminho está dentro da pasta (sem expressões regulares: o caminho
# pode ter qualquer caractere).
function(dentro caminho pasta resultado)
    string(FIND "${caminho}" "${pasta}/" onde)
    if(onde EQUAL 0)
        set(${resultado} TRUE PARENT_SCOPE)
    else()
        set(${resultado} FALSE PARENT_SCOPE)
    endif()
endfunction()
# A pasta comum: a de um arquivo, encurtada até conter todos.
list(GET arquivos 0 comum)
get_filename_component(comum "${comum}" DIRECTORY)
foreach(arquivo IN LISTS arquivos)
    dentro("${arquivo}" "${comum}" contido)
    while(NOT contido AND NOT comum STREQUAL "/" AND NOT comum STREQUAL "")
        get_filename_component(comum "${comum}" DIRECTORY)
        dentro("${arquivo}" "${comum}" contido)
    endwhile()
endforeach()
set(pastas)
foreach(arquivo IN LISTS arquivos)
    if(EXISTS "${arquivo}" OR IS_SYMLINK "${arquivo}")
        file(REMOVE "${arquivo}")
        message(STATUS "apagado: ${arquivo}")
    endif()
    get_filename_component(pasta "${arquivo}" DIRECTORY)
    dentro("${pasta}" "${comum}" contido)
    while(contido)
        list(APPEND pastas "${pasta}")
        get_filename_component(pasta "${pasta}" DIRECTORY)
        dentro("${pasta}" "${comum}" contido)
    endwhile()
endforeach()
# Em ordem decrescente, uma subpasta vem antes da pasta que a tem.
list(REMOVE_DUPLICATES pastas)
list(SORT pastas ORDER DESCENDING)
foreach(pasta IN LISTS pastas)
    file(GLOB resto LIST_DIRECTORIES true "${pasta}/*" "${pasta}/.*")
    if(IS_DIRECTORY "${pasta}" AND NOT resto)
        file(REMOVE_RECURSE "${pasta}")
        message(STATUS "apagada: ${pasta}")
    endif()
endforeach()
