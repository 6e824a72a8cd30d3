# kx_add_effect_module(NAME LIBRARY lib SOURCES files... [DEF file] [RESOURCES files...])
# A loadable effect module: no prefix, ".aex" on Windows and ".so" elsewhere,
# hidden visibility so that only the two entry points of SOURCES are seen.
function(kx_add_effect_module name)
  cmake_parse_arguments(ARG "" "LIBRARY;DEF" "SOURCES;RESOURCES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  if(WIN32)
    target_sources(${name} PRIVATE ${ARG_RESOURCES})
  endif()
  if(ARG_DEF AND WIN32)
    target_sources(${name} PRIVATE ${ARG_DEF})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARY})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set_target_properties(${name} PROPERTIES SUFFIX ".aex")
  else()
    set_target_properties(${name} PROPERTIES SUFFIX ".so")
  endif()
  if(WIN32)
    # The module must need no DLL of the compiler's runtime.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
