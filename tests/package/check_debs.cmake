# The Debian packages as a user and a packager meet them: builds them with scripts/make-debs.sh
# (its own release build), checks them with lintian and their Depends, unpacks them into a
# scratch root (dpkg -x, nothing installed into the system) and runs from there the table tool and
# outside programs built against the unpacked development package: through find_package, through
# pkg-config on the shared library, and through pkg-config --static on the archive.
# -DSOURCE_DIR=<source tree> -DWORK_DIR=<scratch folder> -DCONSUMER_DIR=<the outside program>
# -DVERSION=<project version> -DMULTIARCH=<the library folder's multiarch name>
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../support/CheckInstall.cmake")

# The release build is kept from run to run (it only rebuilds what changed); the rest starts afresh.
set(debs "${WORK_DIR}/debs")
set(root "${WORK_DIR}/root")
set(work "${WORK_DIR}/consumer")
file(REMOVE_RECURSE "${debs}" "${root}" "${work}")
set(ENV{ZP_DEBS_BUILD_DIR} "${WORK_DIR}/build")
set(ENV{ZP_DEBS_JOBS} 4)
find_program(LINTIAN lintian REQUIRED)
# The script fails on any error lintian reports.
zp_run(bash "${SOURCE_DIR}/scripts/make-debs.sh" "${debs}")
message(STATUS "make-debs.sh:\n${zp_run_output}")

set(revision "${VERSION}-1")
set(runtime "libzorvaneprint1")
set(packages zorvaneprint zorvaneprint-table ${runtime} libzorvaneprint-dev)
file(GLOB made RELATIVE "${debs}" "${debs}/*.deb")
set(expected "")
foreach(package IN LISTS packages)
  list(APPEND expected "${package}_${revision}_amd64.deb")
endforeach()
zp_run(dpkg --print-architecture)
string(STRIP "${zp_run_output}" arch)
list(TRANSFORM expected REPLACE "_amd64\\.deb$" "_${arch}.deb")
list(SORT made)
list(SORT expected)
if(NOT made STREQUAL expected)
  message(FATAL_ERROR "packages made: ${made}\nexpected: ${expected}")
endif()

# Depends: what each package needs of the system, found by dpkg-shlibdeps, every package named
# one dpkg knows (so nothing of the build tree), apart from the runtime package the -dev needs.
# package -> the Qt 6 packages it must depend on
set(qt_needs
  zorvaneprint "libqt6core6,libqt6gui6,libqt6widgets6"
  zorvaneprint-table "libqt6core6,libqt6gui6"
  ${runtime} "libqt6core6,libqt6gui6,libqt6widgets6,libqt6printsupport6"
  libzorvaneprint-dev "qt6-base-dev")
while(qt_needs)
  list(POP_FRONT qt_needs package needs)
  string(REPLACE "," ";" needs "${needs}")
  zp_run(dpkg-deb -f "${debs}/${package}_${revision}_${arch}.deb" Depends)
  string(STRIP "${zp_run_output}" depends)
  string(REPLACE ", " ";" items "${depends}")
  set(names "")
  foreach(item IN LISTS items)
    string(REGEX REPLACE " .*" "" name "${item}")
    list(APPEND names "${name}")
    if(name STREQUAL runtime)
      if(NOT package STREQUAL "libzorvaneprint-dev" OR NOT item STREQUAL "${runtime} (= ${revision})")
        message(FATAL_ERROR "${package} depends on ${item}")
      endif()
    else()
      execute_process(COMMAND dpkg-query -W -f=\${Status} "${name}" RESULT_VARIABLE known OUTPUT_VARIABLE status
                      ERROR_QUIET)
      if(NOT known EQUAL 0 OR NOT status MATCHES "installed")
        message(FATAL_ERROR "${package} depends on ${item}, which no installed package is:\n${depends}")
      endif()
    endif()
  endforeach()
  foreach(need IN LISTS needs)
    if(NOT need IN_LIST names)
      message(FATAL_ERROR "${package} does not depend on ${need}:\n${depends}")
    endif()
  endforeach()
  if(package STREQUAL "libzorvaneprint-dev" AND NOT runtime IN_LIST names)
    message(FATAL_ERROR "libzorvaneprint-dev does not depend on ${runtime}:\n${depends}")
  endif()
endwhile()

foreach(package IN LISTS packages)
  zp_run(dpkg -x "${debs}/${package}_${revision}_${arch}.deb" "${root}")
endforeach()
set(lib "${root}/usr/lib/${MULTIARCH}")
set(ENV{LD_LIBRARY_PATH} "${lib}")

# No debug information is shipped (no debug symbol package is made): programs, library, archive.
foreach(binary IN ITEMS bin/zorvaneprint bin/zorvaneprint-table lib/${MULTIARCH}/libzorvaneprint.so.${VERSION}
                        lib/${MULTIARCH}/libzorvaneprint.a)
  zp_run(readelf -S -W "${root}/usr/${binary}")
  if(zp_run_output MATCHES "\\.debug_")
    message(FATAL_ERROR "${binary} holds debug information")
  endif()
endforeach()

# The table tool: its version, and a small CSV printed to PDF.
zp_run("${root}/usr/bin/zorvaneprint-table" --version)
if(NOT zp_run_output MATCHES "${VERSION}")
  message(FATAL_ERROR "zorvaneprint-table --version: ${zp_run_output}")
endif()
file(WRITE "${work}/stock.csv" "Item,Count\nBolts,12\nNuts,30\n")
zp_run("${root}/usr/bin/zorvaneprint-table" -o "${work}/stock.pdf" "${work}/stock.csv")
zp_run(pdftotext "${work}/stock.pdf" -)
if(NOT zp_run_output MATCHES "Bolts" OR NOT zp_run_output MATCHES "30")
  message(FATAL_ERROR "the printed CSV reads:\n${zp_run_output}")
endif()

# find_package against the unpacked -dev; the program loads the unpacked shared library.
zp_run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${work}/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_PREFIX_PATH=${root}/usr")
zp_run("${CMAKE_COMMAND}" --build "${work}/cmake")
zp_run("${work}/cmake/zp_consumer" "${work}/cmake.pdf")
zp_run(ldd "${work}/cmake/zp_consumer")
if(NOT zp_run_output MATCHES "libzorvaneprint\\.so\\.1 => ${lib}/libzorvaneprint\\.so\\.1")
  message(FATAL_ERROR "zp_consumer does not load the unpacked library:\n${zp_run_output}")
endif()

# pkg-config: the file finds its own folder, so the unpacked root needs no sysroot.
set(ENV{PKG_CONFIG_PATH} "${lib}/pkgconfig")
find_program(PKG_CONFIG pkg-config REQUIRED)
foreach(kind IN ITEMS shared static)
  if(kind STREQUAL "static")
    zp_run("${PKG_CONFIG}" --cflags --libs --static zorvaneprint)
  else()
    zp_run("${PKG_CONFIG}" --cflags --libs zorvaneprint)
  endif()
  string(STRIP "${zp_run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  if(kind STREQUAL "static")
    # Both are installed; a static link names the archive.
    list(TRANSFORM flags REPLACE "^-lzorvaneprint$" "-l:libzorvaneprint.a")
  endif()
  set(program "${work}/pkgconfig-${kind}")
  zp_run(c++ -std=c++20 -o "${program}" "${CONSUMER_DIR}/consumer.cpp" ${flags})
  zp_run(readelf -d "${program}")
  if(kind STREQUAL "shared" AND NOT zp_run_output MATCHES "libzorvaneprint\\.so\\.1")
    message(FATAL_ERROR "the pkg-config program does not link the shared library:\n${zp_run_output}")
  elseif(kind STREQUAL "static" AND zp_run_output MATCHES "libzorvaneprint")
    message(FATAL_ERROR "the static pkg-config program links the shared library:\n${zp_run_output}")
  endif()
  zp_run("${program}" "${program}.pdf")
  message(STATUS "pkg-config consumer (${kind}): ${zp_run_output}")
endforeach()
