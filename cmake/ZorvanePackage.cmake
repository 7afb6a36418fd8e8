# The installable part of ZorvanePrint: static libraries (position-independent, so they link into
# executables and shared objects alike), their public headers under include/zorvaneprint, a CMake
# package (ZorvanePrint::<target>) and a pkg-config file. Test doubles are never installed.
include(CMakePackageConfigHelpers)

set(ZP_PACKAGE_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/zorvaneprint")
set(ZP_PACKAGE_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZorvanePrint")
set_property(GLOBAL PROPERTY ZP_PACKAGE_LIBRARIES "")

# zp_package_library(<target> HEADERS <public header>...)
# Installs the library as libzorvaneprint_<target>.a with the given headers, exported as
# ZorvanePrint::<target>; the alias of the same name lets in-tree programs link it the way an
# outside application does. Headers not listed stay private to the build tree.
function(zp_package_library target)
  cmake_parse_arguments(P "" "" "HEADERS" ${ARGN})
  string(REGEX REPLACE "^platform_?" "" short "${target}")
  if(short STREQUAL "")
    set(short platform)
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "zorvaneprint_${short}" POSITION_INDEPENDENT_CODE ON
                                             EXPORT_NAME ${target})
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${P_HEADERS})
  add_library(ZorvanePrint::${target} ALIAS ${target})
  install(TARGETS ${target} EXPORT ZorvanePrintTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          FILE_SET HEADERS DESTINATION ${ZP_PACKAGE_INCLUDEDIR})
  set_property(GLOBAL APPEND PROPERTY ZP_PACKAGE_LIBRARIES "zorvaneprint_${short}")
endfunction()

# Called once, after every library was declared.
function(zp_package_finish)
  install(EXPORT ZorvanePrintTargets NAMESPACE ZorvanePrint:: DESTINATION ${ZP_PACKAGE_CMAKEDIR})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZorvanePrintConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/ZorvanePrintConfig.cmake
                                INSTALL_DESTINATION ${ZP_PACKAGE_CMAKEDIR})
  # Until a 2.0, an application built against 1.x builds against any later 1.y.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZorvanePrintConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ZorvanePrintConfig.cmake ${PROJECT_BINARY_DIR}/ZorvanePrintConfigVersion.cmake
          DESTINATION ${ZP_PACKAGE_CMAKEDIR})

  # Static libraries: the link line lists them from the top layer down, then what they use.
  get_property(libs GLOBAL PROPERTY ZP_PACKAGE_LIBRARIES)
  list(REVERSE libs)
  set(ZP_PC_LIBS "")
  foreach(lib IN LISTS libs)
    string(APPEND ZP_PC_LIBS " -l${lib}")
  endforeach()
  file(RELATIVE_PATH ZP_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" ZP_PC_UP "${ZP_PC_UP}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zorvaneprint.pc.in ${PROJECT_BINARY_DIR}/zorvaneprint.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/zorvaneprint.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
