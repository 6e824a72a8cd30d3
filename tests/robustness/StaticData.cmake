# The effect holds no writable static data of its own: `nm` on the module
# lists no data or BSS symbol (relocated read-only data, .data.rel.ro, shows
# as data too) except those the compiler's start-up files and the unwinder
# put into every shared object.
# Usage: cmake -DNM=nm -DMODULE=Composite.so -P StaticData.cmake
execute_process(COMMAND ${NM} --defined-only ${MODULE}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
set(toolchain
  "^completed\\.[0-9]+$" "^__dso_handle$" "^DW\\.ref\\." "^_DYNAMIC$" "^_GLOBAL_OFFSET_TABLE_$"
  "^__TMC_END__$" "^__frame_dummy_init_array_entry$" "^__do_global_dtors_aux_fini_array_entry$"
  "^__bss_start$" "^_edata$" "^_end$")
string(REPLACE "\n" ";" lines "${symbols}")
set(ours "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([bBdDgGsSvVu]) (.+)$")
    continue()
  endif()
  set(name ${CMAKE_MATCH_2})
  math(EXPR count "${count} + 1")
  set(known FALSE)
  foreach(pattern IN LISTS toolchain)
    if(name MATCHES "${pattern}")
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    list(APPEND ours "${line}")
  endif()
endforeach()
if(ours)
  list(JOIN ours "\n  " text)
  message(FATAL_ERROR "writable static data in ${MODULE}:\n  ${text}")
endif()
message(STATUS "${MODULE}: ${count} data/BSS symbols, all the toolchain's")
