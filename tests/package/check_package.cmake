# -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch folder>
# -DCONSUMER_DIR=<the outside program> -DEXAMPLE_DIR=<the example, a project of its own>
# -DCXX=<compiler> -DCXX_FLAGS=<extra flags> -DLAUNCHER=<compiler launcher or empty>
# -DBUILD_TYPE=... -DSANITIZE=ON|OFF -DSHARED=<how BUILD_DIR built the library>
# -DLIBDIR=... -DINCLUDEDIR=... (as GNUInstallDirs gives them)
file(MAKE_DIRECTORY "${WORK_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/../support/CheckInstall.cmake")

# The library built the other way than BUILD_DIR built it: only the library, and installed as a
# packager installs a library package (its runtime and development components).
function(build_other_kind shared prefix)
  set(tree "${WORK_DIR}/other-build")
  zp_run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${tree}" -G Ninja "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
      "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}" "-DBUILD_SHARED_LIBS=${shared}"
      "-DZP_SANITIZE=${SANITIZE}" -DZP_BUILD_TESTS=OFF -DZP_BUILD_EXAMPLES=OFF)
  zp_run("${CMAKE_COMMAND}" --build "${tree}" --target ZorvanePrint --parallel 4)
  file(REMOVE_RECURSE "${prefix}")
  foreach(component IN ITEMS ZorvanePrint_Runtime ZorvanePrint_Development)
    zp_run("${CMAKE_COMMAND}" --install "${tree}" --prefix "${prefix}" --component ${component})
  endforeach()
endfunction()

# What an installed package must hold, and must not.
function(check_installed prefix shared)
  set(lib "${prefix}/${LIBDIR}")
  set(include "${prefix}/${INCLUDEDIR}")
  foreach(path IN ITEMS "${lib}/cmake/ZorvanePrint/ZorvanePrintConfig.cmake"
                        "${lib}/cmake/ZorvanePrint/ZorvanePrintConfigVersion.cmake"
                        "${lib}/pkgconfig/zorvaneprint.pc")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()

  # Headers: exactly the public ones, all under the one prefix.
  file(GLOB_RECURSE headers RELATIVE "${include}" "${include}/*")
  list(SORT headers)
  set(expected "ZorvanePrint/ErrorNumber.h;ZorvanePrint/ReportOptions.h;ZorvanePrint/TablePrint.h;ZorvanePrint/ZorvanePrintGlobal.h")
  if(NOT headers STREQUAL expected)
    message(FATAL_ERROR "installed headers: ${headers}\nexpected: ${expected}")
  endif()

  # One library file (and its links), one exported target.
  file(GLOB libraries RELATIVE "${lib}" "${lib}/*.a" "${lib}/*.so*")
  if(shared)
    set(expected "libzorvaneprint.so;libzorvaneprint.so.1;libzorvaneprint.so.1.0.0")
  else()
    set(expected "libzorvaneprint.a")
  endif()
  list(SORT libraries)
  if(NOT libraries STREQUAL expected)
    message(FATAL_ERROR "installed libraries: ${libraries}\nexpected: ${expected}")
  endif()
  file(READ "${lib}/cmake/ZorvanePrint/ZorvanePrintTargets.cmake" targets)
  string(REGEX MATCH "_cmake_expected_target IN ITEMS ([^)]*)\\)" found "${targets}")
  if(NOT CMAKE_MATCH_1 STREQUAL "ZorvanePrint::ZorvanePrint")
    message(FATAL_ERROR "exported targets: ${CMAKE_MATCH_1}")
  endif()
  file(READ "${lib}/pkgconfig/zorvaneprint.pc" pc)
  if(pc MATCHES "-fPIC")
    message(FATAL_ERROR "zorvaneprint.pc imposes -fPIC:\n${pc}")
  endif()

  if(shared)
    zp_run(readelf -d "${lib}/libzorvaneprint.so")
    if(NOT zp_run_output MATCHES "Library soname: \\[libzorvaneprint\\.so\\.1\\]")
      message(FATAL_ERROR "no SONAME libzorvaneprint.so.1:\n${zp_run_output}")
    endif()
    # Of our own code, only the public API is visible to applications.
    zp_run(nm -DC --defined-only "${lib}/libzorvaneprint.so")
    string(REPLACE "\n" ";" symbols "${zp_run_output}")
    foreach(symbol IN LISTS symbols)
      if(symbol MATCHES "zp::" AND NOT symbol MATCHES " zp::(printTable\\(|PrintResult::)")
        message(FATAL_ERROR "exported although private: ${symbol}")
      endif()
    endforeach()
  endif()
endfunction()

# The consumers, the same against either kind.
function(check_consumers prefix name)
  set(work "${WORK_DIR}/consumers-${name}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  # Every public header on its own: none may need a header that is not installed, or another first.
  file(GLOB_RECURSE headers RELATIVE "${prefix}/${INCLUDEDIR}" "${prefix}/${INCLUDEDIR}/*.h")
  set(all "${work}/all_headers.cpp")
  file(WRITE "${all}" "")
  foreach(header IN LISTS headers)
    file(APPEND "${all}" "#include <${header}>\n")
  endforeach()
  file(APPEND "${all}" "int main() { return 0; }\n")

  # find_package, the way a CMake application uses it.
  zp_run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${work}/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
      "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
      "-DALL_HEADERS=${all}")
  zp_run("${CMAKE_COMMAND}" --build "${work}/cmake")
  zp_run("${work}/cmake/zp_consumer" "${work}/cmake.pdf")
  message(STATUS "${name}: find_package consumer: ${zp_run_output}")

  # The example, built like any outside application.
  zp_run("${CMAKE_COMMAND}" -S "${EXAMPLE_DIR}" -B "${work}/example" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
      "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
  zp_run("${CMAKE_COMMAND}" --build "${work}/example")
  zp_run("${work}/example/zorvaneprint-sqltable" --help)

  # pkg-config, the way any other build uses it; the program finds a shared library as an
  # installed one is found, on the loader's path.
  set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
  find_program(PKG_CONFIG pkg-config REQUIRED)
  zp_run("${PKG_CONFIG}" --cflags --libs zorvaneprint)
  string(STRIP "${zp_run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
  zp_run("${CXX}" -std=c++20 ${extra} -o "${work}/pkgconfig_consumer" "${CONSUMER_DIR}/consumer.cpp" ${flags})
  set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
  zp_run("${work}/pkgconfig_consumer" "${work}/pkgconfig.pdf")
  unset(ENV{LD_LIBRARY_PATH})
  message(STATUS "${name}: pkg-config consumer: ${zp_run_output}")
endfunction()

if(SHARED)
  set(this_kind shared)
  set(other_kind static)
  set(other_shared OFF)
else()
  set(this_kind static)
  set(other_kind shared)
  set(other_shared ON)
endif()

set(prefix "${WORK_DIR}/install-${this_kind}")
file(REMOVE_RECURSE "${prefix}")
zp_run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
# The whole install also holds the programs; of the library, the same as a library package.
file(REMOVE_RECURSE "${prefix}/bin" "${prefix}/share")
check_installed("${prefix}" ${SHARED})
check_consumers("${prefix}" ${this_kind})

set(prefix "${WORK_DIR}/install-${other_kind}")
build_other_kind(${other_shared} "${prefix}")
check_installed("${prefix}" ${other_shared})
check_consumers("${prefix}" ${other_kind})
