# Running the Windows build's programs on Linux: each build folder gets wine/wine.sh, which
# keeps a wine prefix and a Japanese locale inside the build folder and runs a program under the
# wine loader of the build's architecture. CMake hands every test to it as the emulator.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # wine64 directly: /usr/bin/wine picks the 32-bit loader when one is installed, which fails
  # even for 64-bit programs on kernels that run no 32-bit code.
  set(QUELLUN_WINE_LOADER /usr/lib/wine/wine64 CACHE FILEPATH "wine loader of this build")
  set(QUELLUN_WINE_ARCH win64)
else()
  set(QUELLUN_WINE_LOADER /usr/lib/wine/wine CACHE FILEPATH "wine loader of this build")
  set(QUELLUN_WINE_ARCH win32)
endif()
set(QUELLUN_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine.sh.in ${QUELLUN_WINE_DIR}/wine.sh @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELLUN_WINE_DIR}/wine.sh run)
