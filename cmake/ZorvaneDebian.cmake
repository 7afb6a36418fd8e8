# Debian packages, made with cpack -G DEB from a build configured for them (scripts/make-debs.sh):
#   zorvaneprint          the window, its desktop entry, metainfo and icons
#   zorvaneprint-table    the command-line program and its manual page
#   libzorvaneprintN      the shared library (N its SONAME version), in a shared build
#   libzorvaneprint-dev   headers, the library's link and archive, CMake package, pkg-config file
# The library's runtime package apart from its -dev package, as Debian's policy wants: applications
# built against it depend on the runtime package alone (its shlibs file), and a later major
# version installs beside it. Dependencies on other libraries come from dpkg-shlibdeps.
set(ZP_DEB_VENDOR "ZorvanePrint developers")
set(ZP_DEB_MAINTAINER "${ZP_DEB_VENDOR} <dev@zorvaneprint.org>")
set(ZP_DEB_SOURCE zorvaneprint)
set(ZP_DEB_RELEASE 1)
set(ZP_DEB_VERSION "${PROJECT_VERSION}-${ZP_DEB_RELEASE}")
# The changelog's date is this version's release as the AppStream metainfo dates it.
file(READ ${PROJECT_SOURCE_DIR}/app/desktop/org.zorvaneprint.ZorvanePrint.metainfo.xml zp_metainfo)
string(REPLACE "." "\\." zp_version_pattern "${PROJECT_VERSION}")
if(NOT zp_metainfo MATCHES "<release version=\"${zp_version_pattern}\" date=\"(([0-9]+)-[0-9]+-[0-9]+)\"")
  message(FATAL_ERROR "the AppStream metainfo dates no release ${PROJECT_VERSION}")
endif()
set(ZP_DEB_COPYRIGHT_YEAR ${CMAKE_MATCH_2})
execute_process(COMMAND date -u -R -d ${CMAKE_MATCH_1} OUTPUT_VARIABLE ZP_DEB_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(ZP_DEB_RUNTIME "lib${ZP_DEB_SOURCE}${PROJECT_VERSION_MAJOR}")

# component -> package name, section
set(zp_deb_packages
  ZorvanePrint_Application "${ZP_DEB_SOURCE}" x11
  ZorvanePrint_Table "${ZP_DEB_SOURCE}-table" text
  ZorvanePrint_Development "lib${ZP_DEB_SOURCE}-dev" libdevel)
if(BUILD_SHARED_LIBS)
  list(APPEND zp_deb_packages ZorvanePrint_Runtime "${ZP_DEB_RUNTIME}" libs)
endif()

# Each package's copyright and changelog, installed with its component alone (EXCLUDE_FROM_ALL: a
# plain cmake --install leaves them out), the changelog compressed as Debian's policy wants.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
# Compressed here rather than by a build target, so that installing a component after building
# only its target finds it.
execute_process(COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/debian/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

set(zp_deb_components "")
while(zp_deb_packages)
  list(POP_FRONT zp_deb_packages component package section)
  list(APPEND zp_deb_components ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endwhile()

set(CPACK_COMPONENT_ZORVANEPRINT_APPLICATION_DESCRIPTION
    "grid printing demo: a sample grid printed as a ruled report
ZorvanePrint shows a grid of sample records and prints its visible columns
as a paginated, ruled report on the printer chosen, or saves it as a PDF
file. Columns are hidden and shown from its Columns menu; the report is
previewed page by page before it is printed.")
set(CPACK_COMPONENT_ZORVANEPRINT_TABLE_DESCRIPTION
    "print CSV files, spreadsheets and SQLite tables as ruled reports
zorvaneprint-table prints a CSV file, a sheet of an .xlsx or .ods
spreadsheet, or an SQLite table or query as a paginated, ruled report:
to a printer or to a PDF file, without a window or a display. Compressed
input (gzip, bzip2, xz, zstd) is read as it is.")
set(CPACK_COMPONENT_ZORVANEPRINT_RUNTIME_DESCRIPTION
    "grid report engine for Qt applications
ZorvanePrint prints a Qt table view or item model as a paginated, ruled
report on a QPrinter or QPdfWriter.
.
This package holds the shared library.")
set(CPACK_COMPONENT_ZORVANEPRINT_DEVELOPMENT_DESCRIPTION
    "grid report engine for Qt applications (development files)
ZorvanePrint prints a Qt table view or item model as a paginated, ruled
report on a QPrinter or QPdfWriter.
.
This package holds the headers, the static archive and the link to the
shared library, the CMake package (find_package(ZorvanePrint)) and the
pkg-config file (zorvaneprint).")
# What the CMake package and the pkg-config file find, and what the static archive links.
set(CPACK_DEBIAN_ZORVANEPRINT_DEVELOPMENT_PACKAGE_DEPENDS
    "qt6-base-dev (>= 6.4), libcups2-dev, libharfbuzz-dev, libdeflate-dev")
if(BUILD_SHARED_LIBS)
  set(CPACK_COMPONENT_ZORVANEPRINT_DEVELOPMENT_DEPENDS ZorvanePrint_Runtime)
  # The loader's cache updated through libc's trigger (CPack's postinst calls ldconfig as well).
  set(CPACK_DEBIAN_ZORVANEPRINT_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
  set(CPACK_DEBIAN_ZORVANEPRINT_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${zp_deb_components})
set(CPACK_PACKAGE_NAME ${ZP_DEB_SOURCE})
set(CPACK_PACKAGE_VENDOR "${ZP_DEB_VENDOR}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's synopsis is the first line of its component's description, none put before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZP_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${ZP_DEB_SOURCE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZP_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
include(CPack)
