# Cross-compiling for 32-bit Windows (the deliverables) with the MinGW-w64
# posix-thread toolchain.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DV_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# x87 extended precision changes rounding results; use SSE2 doubles everywhere.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
