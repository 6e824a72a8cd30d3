# GoogleTest for the test suite. A native build uses the installed package;
# a cross build compiles Debian's GoogleTest sources with the cross compiler.
if(CMAKE_CROSSCOMPILING)
  set(KX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, compiled with the cross toolchain")
  if(NOT EXISTS ${KX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${KX_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/KxTest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KxWine.cmake)

# The programs whose tests start threads, which the ThreadSanitizer lane
# builds (target kx_thread_test_programs) and runs (label "threads").
add_custom_target(kx_thread_test_programs)

# kx_register_gtest(TARGET [THREADS] [WINE])
# Registers a GoogleTest program with ctest, with the time limit
# (KX_TEST_TIMEOUT). Natively
# each case is a test of its own, named after the case. A Windows program
# runs once under Wine for all of its cases (one Wine process, not one per
# case), as a test named after the program; its output names the cases that
# fail. THREADS: its tests start threads. WINE: a native program whose tests
# run Windows programs under Wine; it needs the Wine server as the Windows
# programs do.
function(kx_register_gtest target)
  cmake_parse_arguments(ARG "THREADS;WINE" "" "" ${ARGN})
  set(properties TIMEOUT ${KX_TEST_TIMEOUT})
  if(ARG_THREADS)
    list(APPEND properties LABELS threads)
    add_dependencies(kx_thread_test_programs ${target})
  endif()
  if(CMAKE_CROSSCOMPILING OR ARG_WINE)
    list(APPEND properties FIXTURES_REQUIRED ${KX_WINE_FIXTURE})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
endfunction()

# kx_add_gtest(NAME SOURCES files... LIBRARIES libs... [THREADS])
# A test program: linked with GoogleTest's main, includes from the project
# root, the project's warnings, registered by kx_register_gtest.
function(kx_add_gtest name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  kx_warnings(${name})
  if(ARG_THREADS)
    kx_register_gtest(${name} THREADS)
  else()
    kx_register_gtest(${name})
  endif()
endfunction()
