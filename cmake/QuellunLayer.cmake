# quellun_layer(<target> <backend folder>): one static library of a src/ folder, made of the
# shared sources beside this CMakeLists.txt and those of one backend folder: win32/ on Windows,
# the named folder (posix/ or qt/) elsewhere.
function(quellun_layer target backend)
  file(GLOB shared CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    set(backend win32)
  endif()
  file(GLOB platform CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${backend}/*.cpp)
  add_library(${target} STATIC ${shared} ${platform})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
