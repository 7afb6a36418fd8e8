# The warnings we keep our own code free of; Qt's headers come in as system headers. They are
# errors only where ZP_WARNINGS_AS_ERRORS is on (the presets, hence CI): a packager's compiler
# may warn where ours does not, and that must not stop a build.
function(zp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual -Wconversion -Wno-sign-conversion)
  if(ZP_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
