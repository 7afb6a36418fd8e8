# The steps the install checks share, for scripts run with cmake -P.

# zp_install_fresh(<build tree> <prefix>): installs the build into an emptied scratch prefix, so
# that only what this install put there is found.
function(zp_install_fresh build_dir prefix)
  file(REMOVE_RECURSE "${prefix}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build_dir}" --prefix "${prefix}"
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
endfunction()

# zp_expect_installed(<path>...): fails on the first path that is missing.
function(zp_expect_installed)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
endfunction()

# zp_run(<command> <argument>...): runs the command, failing with it and its output unless it
# succeeds; its output (standard output and error) is left in zp_run_output.
function(zp_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}\nfailed (${result}):\n${out}")
  endif()
  set(zp_run_output "${out}" PARENT_SCOPE)
endfunction()

# zp_expect_manual_page(<page>): the page is installed and formats without warnings.
function(zp_expect_manual_page page)
  zp_expect_installed("${page}")
  find_program(MAN man)
  if(MAN)
    execute_process(COMMAND "${MAN}" --warnings -l "${page}" RESULT_VARIABLE result OUTPUT_QUIET
                    ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page} does not format cleanly: ${warnings}")
    endif()
  endif()
endfunction()
