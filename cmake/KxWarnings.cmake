# Warnings on for every compiler; errors in CI (KX_WERROR).
function(kx_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${KX_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${KX_WERROR}>:-Werror>)
  endif()
endfunction()
