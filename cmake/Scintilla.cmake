# The Scintilla editing component behind the Windows output view, built as a static library from
# the source that scripts/setup fetches (Debian's scite source package) into a cache outside the
# repository: the portable core (src/) and the Win32 platform layer, without the DLL's entry
# point, so that the program calls Scintilla_RegisterClasses itself. Defines the target
# `scintilla` and QUELLUN_SCINTILLA_LICENSE (the licence file that goes beside the program).
include(${CMAKE_CURRENT_LIST_DIR}/ScintillaSource.cmake)

set(sci "${QUELLUN_SCITE_SOURCE}/scintilla")
if(NOT EXISTS "${sci}/include/Scintilla.h" OR NOT EXISTS "${sci}/win32/ScintillaWin.cxx")
  message(FATAL_ERROR
    "The Windows build needs the source of the Scintilla editing component, which is not in "
    "${QUELLUN_SCITE_SOURCE}. Run scripts/setup: it fetches Debian's scite "
    "${QUELLUN_SCINTILLA_VERSION} source into that folder (or set QUELLUN_SCITE_SOURCE to an "
    "unpacked copy).")
endif()

file(GLOB scintilla_core CONFIGURE_DEPENDS "${sci}/src/*.cxx")
add_library(scintilla STATIC ${scintilla_core} "${sci}/win32/PlatWin.cxx"
            "${sci}/win32/ScintillaWin.cxx" "${sci}/win32/HanjaDic.cxx")
target_include_directories(scintilla SYSTEM PUBLIC "${sci}/include")
target_include_directories(scintilla PRIVATE "${sci}/src" "${sci}/win32")
# Its own code, its own warnings: ours are not turned on for it. Direct2D is loaded at run time
# by the component itself and needs no library here; the view draws with GDI (the default).
target_compile_options(scintilla PRIVATE -w)
target_link_libraries(scintilla PUBLIC imm32 msimg32 ole32 oleaut32 uuid gdi32 user32 comctl32)
set(QUELLUN_SCINTILLA_LICENSE "${sci}/License.txt")
