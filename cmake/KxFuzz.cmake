# libFuzzer targets (clang only; the top level adds coverage instrumentation
# to every target when KX_BUILD_FUZZ is on). Each is tested the same way
# every time: its committed corpus replayed, then a fixed number of inputs
# mutated from a fixed seed. Open-ended fuzzing is `make fuzz`.
include(${CMAKE_CURRENT_LIST_DIR}/KxTest.cmake)
set(KX_FUZZ_SEED 1 CACHE STRING "Seed of the fixed fuzz runs of the tests")
set(KX_FUZZ_RUNS 30000 CACHE STRING "Inputs of the fixed fuzz run of each fuzz target")

# All fuzz targets, which `make` builds.
add_custom_target(kx_fuzz_targets)

# kx_add_fuzz_target(NAME SOURCES files... [LIBRARIES libs...] CORPUS dir [RUNS n])
# Tests NAME_corpus (every input of CORPUS once) and NAME_seeded (the fixed
# run from CORPUS, RUNS inputs, by default KX_FUZZ_RUNS). The fixed run
# keeps what it learns in a directory that NAME_scratch empties first, never
# in CORPUS. Inputs that fail go to findings/NAME/ of the build.
function(kx_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;RUNS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS ${KX_FUZZ_RUNS})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  kx_warnings(${name})
  add_dependencies(kx_fuzz_targets ${name})

  set(findings ${CMAKE_BINARY_DIR}/findings/${name})
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}-seeded)
  file(MAKE_DIRECTORY ${findings})
  kx_add_test(NAME ${name}_corpus
    COMMAND ${name} -runs=0 -artifact_prefix=${findings}/ ${ARG_CORPUS})
  kx_add_test(NAME ${name}_scratch COMMAND ${CMAKE_COMMAND} -E rm -rf ${scratch})
  kx_add_test(NAME ${name}_seeded
    COMMAND ${name} -seed=${KX_FUZZ_SEED} -runs=${ARG_RUNS} -print_final_stats=1
      -create_missing_dirs=1 -artifact_prefix=${findings}/ ${scratch} ${ARG_CORPUS})
  set_tests_properties(${name}_scratch PROPERTIES FIXTURES_SETUP ${name}_scratch)
  set_tests_properties(${name}_seeded PROPERTIES FIXTURES_REQUIRED ${name}_scratch
    DEPENDS ${name}_corpus)
  set_tests_properties(${name}_corpus ${name}_seeded PROPERTIES
    ENVIRONMENT ASAN_OPTIONS=detect_leaks=1)
endfunction()
