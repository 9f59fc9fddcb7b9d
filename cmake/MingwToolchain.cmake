# What both mingw-w64 toolchain files share. The including file sets QUELLUN_MINGW_TRIPLET.
# The "-posix" compilers are the ones whose C++ library has std::thread and std::mutex, which
# GoogleTest needs; everything is linked statically so that a program needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${QUELLUN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLUN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLUN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLUN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
