# kx_add_effect_module(NAME LIBRARY lib SOURCES files... [DEF file] [RESOURCES files...])
# A loadable effect module: no prefix, ".aex" on Windows and ".so" elsewhere,
# hidden visibility so that only the two entry points of SOURCES are seen.
# DEF is the export list: the Windows linker reads it, and elsewhere it
# becomes a version script (hidden visibility alone still exports the
# standard library's template instances, whose namespace is visible).
function(kx_add_effect_module name)
  cmake_parse_arguments(ARG "" "LIBRARY;DEF" "SOURCES;RESOURCES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  if(WIN32)
    target_sources(${name} PRIVATE ${ARG_RESOURCES})
  endif()
  if(ARG_DEF AND WIN32)
    target_sources(${name} PRIVATE ${ARG_DEF})
  elseif(ARG_DEF)
    kx_version_script_from_def(${name} ${ARG_DEF})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARY})
  kx_warnings(${name})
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
    # The module must need no DLL of the compiler's runtime: libgcc,
    # libstdc++ and winpthread are linked in.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
    # A release module carries no symbols or debug sections.
    target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# Exports exactly the names listed under EXPORTS in the .def file, each
# with its ordinal ("  Name @1").
function(kx_version_script_from_def target def)
  get_filename_component(def ${def} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(STRINGS ${def} lines)
  set(in_exports FALSE)
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^EXPORTS")
      set(in_exports TRUE)
    elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+@[0-9]+")
      string(APPEND names "    ${CMAKE_MATCH_1};\n")
    endif()
  endforeach()
  if(names STREQUAL "")
    message(FATAL_ERROR "${def}: no EXPORTS")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${names}  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
