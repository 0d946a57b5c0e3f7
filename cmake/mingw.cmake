# Cross-compiles for Windows with Debian's MinGW-w64 compilers.
# -DVANTORIX_WINDOWS_ARCH=i686 (32-bit, the default) or x86_64 (64-bit).
# The -posix variants are the ones whose libstdc++ has std::thread.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VANTORIX_WINDOWS_ARCH)
  set(VANTORIX_WINDOWS_ARCH i686)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VANTORIX_WINDOWS_ARCH})
set(triplet ${VANTORIX_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

# The static dependencies live outside the MinGW sysroot; find_* must look there too.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${VANTORIX_WINDOWS_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTORIX_WINDOWS_DEPS VANTORIX_WINDOWS_ARCH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libgcc, libstdc++ or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
