# Windows com MinGW-w64, rodado sob Wine; a arquitetura (i686 ou x86_64) vem
# em CMAKE_SYSTEM_PROCESSOR, de quem inclui este arquivo. Ligado
# estaticamente: o .exe roda num Windows sem nada instalado.
set(CMAKE_SYSTEM_NAME Windows)
set(triplo ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${triplo}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplo}-g++-posix)
set(CMAKE_RC_COMPILER ${triplo}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# O emulador prepara o prefixo do Wine na primeira vez.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh)
set(CMAKE_FIND_ROOT_PATH /usr/${triplo})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
