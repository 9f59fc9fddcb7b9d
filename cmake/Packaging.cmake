# The packages users install, made by CPack from the install rules (scripts/package): on Linux a
# Debian package whose library dependencies dpkg-shlibdeps finds, on Windows a zip of the static
# quellun.exe, its readme and Scintilla's licence, named after the system's word size (win64,
# win32).
set(CPACK_PACKAGE_NAME quellun)
set(CPACK_PACKAGE_VENDOR "Quellun developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "window for the command interpreter, with a history")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Debugging information stays in the build folder.
set(CPACK_STRIP_FILES ON)
set(QUELLUN_MAINTAINER "Quellun developers <maintainers@users.noreply.c-seed-127e1464.example>"
    CACHE STRING "Who answers for the packages")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME quellun-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME quellun-${PROJECT_VERSION}-win32)
  endif()
  # The zip unpacks into one folder of that name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(QUELLUN_PACKAGE_FILE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUELLUN_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What dpkg-shlibdeps cannot see: Qt loads its window-system plugins (xcb, wayland) at run
  # time, and without them no window opens. The translations make Qt's own dialogs Japanese,
  # as the window is; the IPA fonts stand in for the faces the window was designed with.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-ipafont-gothic")
  # The summary goes first, on the package's Description line; this is what follows it.
  set(CPACK_PACKAGE_DESCRIPTION
      "Quellun is a window of its own for the shell: a command box with a drop-down
history and autocomplete, a Run button, and a large scrolling view that
receives, after each command, the line as typed, what the command wrote to
its standard output and standard error, and a new prompt. The view can be
saved as a text file, and files dropped on the command box are added to the
line, quoted. The window's texts are Japanese.")
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(QUELLUN_PACKAGE_FILE
      ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${deb_arch}.deb)
endif()
include(CPack)
