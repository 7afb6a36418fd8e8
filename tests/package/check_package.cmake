# -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -DCONSUMER_DIR=<the outside program>
# -DEXAMPLE_DIR=<the example, a project of its own>
# -DCXX=<compiler> -DCXX_FLAGS=<extra flags> -DLIBDIR=... -DINCLUDEDIR=... (as GNUInstallDirs gives them)
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}\nfailed (${result}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

# What is installed: the package files, and of the headers only the public ones.
set(include "${prefix}/${INCLUDEDIR}/zorvaneprint")
foreach(path IN ITEMS "${prefix}/${LIBDIR}/cmake/ZorvanePrint/ZorvanePrintConfig.cmake"
                      "${prefix}/${LIBDIR}/cmake/ZorvanePrint/ZorvanePrintConfigVersion.cmake"
                      "${prefix}/${LIBDIR}/pkgconfig/zorvaneprint.pc"
                      "${include}/report/modZorvanePrint.h" "${include}/tableprint/TablePrint.h"
                      "${include}/platform/models/ModelGrid.h" "${include}/platform/printing/PagedDevicePrinter.h")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
foreach(path IN ITEMS "${include}/platform/core/CheckedMath.h" "${include}/platform/testing"
                      "${include}/platform/printing/CupsConnection.h" "${include}/platform/printing/TextShaper.h" "${prefix}/${LIBDIR}/libplatform_testing.a"
                      "${prefix}/${LIBDIR}/libzorvaneprint_testing.a")
  if(EXISTS "${path}")
    message(FATAL_ERROR "installed although private: ${path}")
  endif()
endforeach()

# Every public header together: none of them may include a private one.
file(GLOB_RECURSE headers RELATIVE "${include}" "${include}/*.h")
set(all "${WORK_DIR}/all_headers.cpp")
file(WRITE "${all}" "")
foreach(header IN LISTS headers)
  file(APPEND "${all}" "#include <${header}>\n")
endforeach()
file(APPEND "${all}" "int main() { return 0; }\n")

# find_package, the way a CMake application uses it.
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DALL_HEADERS=${all}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake")
run("${WORK_DIR}/cmake/zp_consumer" "${WORK_DIR}/cmake.pdf")
message(STATUS "find_package consumer: ${run_output}")

# The example, built like any outside application.
run("${CMAKE_COMMAND}" -S "${EXAMPLE_DIR}" -B "${WORK_DIR}/example" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/example")
run("${WORK_DIR}/example/zorvaneprint-sqltable" --help)

# pkg-config, the way any other build uses it.
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
find_program(PKG_CONFIG pkg-config REQUIRED)
run("${PKG_CONFIG}" --cflags --libs zorvaneprint)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
run("${CXX}" -std=c++20 ${extra} -o "${WORK_DIR}/pkgconfig_consumer" "${CONSUMER_DIR}/consumer.cpp" ${flags})
run("${WORK_DIR}/pkgconfig_consumer" "${WORK_DIR}/pkgconfig.pdf")
message(STATUS "pkg-config consumer: ${run_output}")
