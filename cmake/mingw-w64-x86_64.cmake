# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need). Libraries are searched only in the MinGW sysroot and in the
# prefix of codecs built for Windows (QUENDREL_WINDOWS_PREFIX), never in the build machine's
# /usr. Executables link everything statically, so no DLL has to travel beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENDREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUENDREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENDREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENDREL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${QUENDREL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUENDREL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENDREL_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${QUENDREL_MINGW_TRIPLET})
if(QUENDREL_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUENDREL_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${QUENDREL_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test executables and gtest_discover_tests run through Wine.
find_program(QUENDREL_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUENDREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENDREL_WINE})
endif()
