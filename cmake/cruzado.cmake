# As linhas comuns a toda compilação cruzada do projeto: os compiladores do
# triplo e as bibliotecas, cabeçalhos e pacotes procurados só no diretório
# dele (os programas, na máquina que compila). Quem inclui este arquivo
# define triplo e, se os compiladores têm um sufixo, sufixo_dos_compiladores.
set(CMAKE_C_COMPILER ${triplo}-gcc${sufixo_dos_compiladores})
set(CMAKE_CXX_COMPILER ${triplo}-g++${sufixo_dos_compiladores})
set(CMAKE_FIND_ROOT_PATH /usr/${triplo})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
