# What both MinGW-w64 toolchain files share; they set VELTRANE_MINGW_PREFIX and include this.
set(CMAKE_SYSTEM_NAME Windows)

# The win32-threads flavour: the program has one thread and needs no pthreads emulation.
find_program(CMAKE_CXX_COMPILER NAMES ${VELTRANE_MINGW_PREFIX}-g++-win32 ${VELTRANE_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${VELTRANE_MINGW_PREFIX}-gcc-win32 ${VELTRANE_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VELTRANE_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe/.scr: no libgcc, libstdc++ or winpthread DLLs beside it.
# No link time in the PE header: two builds of one commit give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Double arithmetic exactly as on 64-bit Linux: SSE2 doubles, not the x87's 80-bit
# intermediates, so colours and rain motion match bit for bit (x86-64 does this anyway).
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
