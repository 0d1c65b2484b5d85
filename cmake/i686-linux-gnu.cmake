# Linux x86 de 32 bits. O programa roda direto no núcleo de 64 bits (com a
# libc de 32 bits instalada), sem emulador.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triplo i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cruzado.cmake)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
# Sem libstdc++ de 32 bits instalada: os testes a levam consigo.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
