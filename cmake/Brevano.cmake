# brevano_library(<folder> [DEPS targets...] [LIBS libraries...])
# One static library per source folder: every .cpp in the folder (and its
# subfolders) belongs to it. Includes are written from the project root
# ("foundation/geometry.h"); scripts/check-layers.sh refuses upward includes.
function(brevano_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(target brevano_${folder})
  if(NOT srcs MATCHES "\\.cpp")
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "")
    endif()
    list(APPEND srcs ${empty})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
endfunction()
