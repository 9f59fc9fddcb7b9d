# Scintilla's portable core and its Qt layer (ScintillaEditBase) as a static library for the
# Linux build's output view, from the same source as the Windows view's component
# (cmake/ScintillaSource.cmake says where it is). Defines the target `scintilla_qt` and
# QUELLUN_SCINTILLA_LICENSE (the licence file that goes beside the program).
include(${CMAKE_CURRENT_LIST_DIR}/ScintillaSource.cmake)

set(sci "${QUELLUN_SCITE_SOURCE}/scintilla")
set(sciqt "${sci}/qt/ScintillaEditBase")
if(NOT EXISTS "${sci}/include/Scintilla.h" OR NOT EXISTS "${sciqt}/ScintillaEditBase.cpp")
  message(FATAL_ERROR
    "The output view needs the source of the Scintilla editing component, which is not in "
    "${QUELLUN_SCITE_SOURCE}. Run scripts/setup: it fetches Debian's scite "
    "${QUELLUN_SCINTILLA_VERSION} source into that folder (or set QUELLUN_SCITE_SOURCE to an "
    "unpacked copy).")
endif()
# The Qt layer still converts the document's other code pages with QTextCodec, which Qt 6 keeps
# in its compatibility module.
find_package(Qt6 REQUIRED COMPONENTS Core5Compat)

file(GLOB scintilla_qt_core CONFIGURE_DEPENDS "${sci}/src/*.cxx")
add_library(scintilla_qt STATIC ${scintilla_qt_core} "${sciqt}/PlatQt.cpp"
            "${sciqt}/ScintillaQt.cpp" "${sciqt}/ScintillaEditBase.cpp"
            "${sciqt}/ScintillaQt.h" "${sciqt}/ScintillaEditBase.h")
# ScintillaQt and ScintillaEditBase are QObjects: moc reads their headers.
set_target_properties(scintilla_qt PROPERTIES AUTOMOC ON)
target_include_directories(scintilla_qt SYSTEM PUBLIC "${sci}/include" "${sciqt}" "${sci}/src")
# Its own code, its own warnings: ours are not turned on for it. SCINTILLA_QT is what its own
# project file defines; EXPORT_IMPORT_API empty for a static library.
target_compile_definitions(scintilla_qt PUBLIC SCINTILLA_QT=1 EXPORT_IMPORT_API=)
target_compile_options(scintilla_qt PRIVATE -w)
target_link_libraries(scintilla_qt PUBLIC Qt6::Widgets Qt6::Core5Compat)
set(QUELLUN_SCINTILLA_LICENSE "${sci}/License.txt")
