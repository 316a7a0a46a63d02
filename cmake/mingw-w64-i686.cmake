# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix) against
# MinGW-w64's own Windows headers and import libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUORVEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The SSE2 arithmetic flags for 32-bit GCC builds are set by the top-level CMakeLists.txt, so
# that a native MinGW-w64 build on Windows gets them too.

# Every executable carries its own copy of libgcc, libstdc++ and winpthread, so it imports
# only system DLLs and runs on a Windows machine (or in a Wine prefix) with nothing else
# installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
