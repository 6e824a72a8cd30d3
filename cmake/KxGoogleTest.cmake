# GoogleTest for the test suite. A native build uses the installed package;
# a cross build compiles Debian's GoogleTest sources with the cross compiler
# and lists each test program's tests when ctest runs (under the emulator),
# so that building needs no Wine.
if(CMAKE_CROSSCOMPILING)
  set(KX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, compiled with the cross toolchain")
  if(NOT EXISTS ${KX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${KX_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# kx_add_gtest(NAME SOURCES files... LIBRARIES libs... [DISCOVER args...])
# A test program: linked with GoogleTest's main, includes from the project
# root, the project's warnings, its tests registered with ctest under their
# case names only (DISCOVER is passed on to gtest_discover_tests).
function(kx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;DISCOVER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  kx_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES ${ARG_DISCOVER})
endfunction()
