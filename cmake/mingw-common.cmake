# Settings shared by both MinGW-w64 toolchains; the arch files set
# DV_MINGW_PREFIX and CMAKE_SYSTEM_PROCESSOR before including this.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${DV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${DV_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP      ${DV_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${DV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLL may be needed beside a program.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
