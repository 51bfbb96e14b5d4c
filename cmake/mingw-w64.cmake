# Cross-build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64); the test
# programs run under Wine. Used by the "windows" preset: `make test-windows`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GCC 12's win32 model has no std::mutex, which the colour code uses.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: the GCC runtime, libstdc++ and winpthread linked in, so that Wine
# needs no DLL search path into the cross-compiler's folders.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TONDOREEL_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TONDOREEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TONDOREEL_WINE})
endif()
