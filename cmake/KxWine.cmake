# The Wine server that Windows programs of the cross build run with (see
# wine.sh): a ctest fixture starts it, with Wine's system programs, before
# the first test that requires the fixture and stops it after the last one,
# so that no test starts them on its own output. The prefix is the cross
# build's own, also when a native build runs that build's programs
# (KX_WINDOWS_BUILD_DIR).
set(KX_WINE_SH ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
set(KX_WINE_FIXTURE wine_server)
if(CMAKE_CROSSCOMPILING)
  set(KX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
elseif(KX_WINDOWS_BUILD_DIR)
  set(KX_WINE_PREFIX ${KX_WINDOWS_BUILD_DIR}/wine)
endif()

# Called once, by the build's test directory.
function(kx_add_wine_server_fixture)
  if(NOT KX_WINE_PREFIX)
    return()
  endif()
  add_test(NAME wine_server_start COMMAND ${KX_WINE_SH} start ${KX_WINE_PREFIX})
  add_test(NAME wine_server_stop COMMAND ${KX_WINE_SH} stop ${KX_WINE_PREFIX})
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP ${KX_WINE_FIXTURE} TIMEOUT 120)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP ${KX_WINE_FIXTURE} TIMEOUT 60)
endfunction()
