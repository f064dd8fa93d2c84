# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PD4SB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PD4SB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PD4SB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PD4SB_MINGW_TRIPLE}-windres)

# Search the cross prefixes for libraries and headers, the host for programs.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PD4SB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# One .exe with nothing beside it: the C and C++ runtimes and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
