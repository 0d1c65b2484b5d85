# Windows com MinGW-w64, rodado sob Wine; a arquitetura (i686 ou x86_64) vem
# em CMAKE_SYSTEM_PROCESSOR, de quem inclui este arquivo. Ligado
# estaticamente: o .exe roda num Windows sem nada instalado.
set(CMAKE_SYSTEM_NAME Windows)
set(triplo ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(sufixo_dos_compiladores -posix)
include(${CMAKE_CURRENT_LIST_DIR}/cruzado.cmake)
set(CMAKE_RC_COMPILER ${triplo}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# O emulador prepara o prefixo do Wine na primeira vez.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh)
