# Every ctest test has a time limit, so that a hang fails naming the test
# within minutes. A case takes a second or less, a whole test program under
# Wine or a fixed fuzz run seconds, a case under ThreadSanitizer some ten.
include_guard(GLOBAL)
set(KX_TEST_TIMEOUT 300 CACHE STRING "Seconds after which ctest fails any one test")

# kx_add_test(NAME name COMMAND command... [other add_test arguments])
# A test that is not a GoogleTest program, with the time limit.
function(kx_add_test)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  add_test(${ARGN})
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${KX_TEST_TIMEOUT})
endfunction()
