# Warnings on for every compiler; errors in CI (KX_WERROR).
#
# The effect (Composite/, host/) and the simulated host (simhost/) also get
# the conversion, shadowing and cast warnings: their arithmetic is on pixel
# values, sizes and host-published integer types, where a silent narrowing or
# a sign change is a wrong result. Tests, benchmarks and the fuzz driver do
# not: they compare with tables of literals and feed raw bytes, and a
# narrowing there shows as a failed expectation, not as a wrong pixel.
set(KX_STRICT_WARNING_DIRS Composite host simhost)
set(KX_STRICT_WARNINGS -Wconversion -Wsign-conversion -Wshadow -Wpedantic -Wold-style-cast)

function(kx_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${KX_WERROR}>:/WX>)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${KX_WERROR}>:-Werror>)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX MATCH "^[^/]*" top "${rel}")
  if(top IN_LIST KX_STRICT_WARNING_DIRS)
    target_compile_options(${target} PRIVATE ${KX_STRICT_WARNINGS})
  endif()
endfunction()
