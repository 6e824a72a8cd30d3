# Runs `simhost info` on inputs it cannot use; each must give exactly one
# line on stderr and exit with 2 (a crash or a signal gives another status).
foreach(effect /nonexistent/Composite.so ${NOT_A_MODULE} ${NO_EXPORTS})
  execute_process(COMMAND ${SIMHOST} info --effect ${effect}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${err}" stripped)
  string(REGEX MATCHALL "\n" newlines "${stripped}")
  list(LENGTH newlines extra_lines)
  if(NOT status EQUAL 2 OR stripped STREQUAL "" OR NOT extra_lines EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "simhost info --effect ${effect}: status ${status}, stderr '${err}', stdout '${out}'")
  endif()
  message(STATUS "${effect}: ${stripped}")
endforeach()
