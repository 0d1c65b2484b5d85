# Linux s390x, big-endian, rodado sob qemu-s390x.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triplo s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cruzado.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
