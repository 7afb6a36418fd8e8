# The installable part of ZorvanePrint, packaged as Qt's own libraries are: one library
# (libzorvaneprint, static by default, shared with -DBUILD_SHARED_LIBS=ON), the headers an
# application includes under include/ZorvanePrint, one CMake target ZorvanePrint::ZorvanePrint
# and a pkg-config file. The engine's own libraries and test doubles are never installed: the
# library carries their object code, and a shared build exports only the public API.
include(CMakePackageConfigHelpers)

set(ZP_PACKAGE_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZorvanePrint")

# zp_internal_library(<target>): one of the engine's libraries the installed library is made
# of. Position-independent, since its objects go into a shared library as well.
function(zp_internal_library target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY ZP_PACKAGE_BUNDLED ${target})
endfunction()

# zp_public_library(<target> SOURCES <source>... HEADERS <header in include/ZorvanePrint>...)
# The library applications link, made of its own sources and of every zp_internal_library
# declared before it, exported as ZorvanePrint::<target>; the alias of the same name lets in-tree
# programs link it the way an outside application does.
function(zp_public_library target)
  cmake_parse_arguments(P "" "" "SOURCES;HEADERS" ${ARGN})
  get_property(bundled GLOBAL PROPERTY ZP_PACKAGE_BUNDLED)
  set(objects "")
  foreach(lib IN LISTS bundled)
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  add_library(${target} ${P_SOURCES} ${objects})
  add_library(ZorvanePrint::${target} ALIAS ${target})
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/include FILES ${P_HEADERS})
  if(bundled)
    add_dependencies(${target} ${bundled})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE ZORVANEPRINT_BUILDING)
  string(TOLOWER "${target}" output)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} EXPORT_NAME ${target}
                                             VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                             POSITION_INDEPENDENT_CODE ON)
  install(TARGETS ${target} EXPORT ZorvanePrintTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ZorvanePrint_Development
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ZorvanePrint_Runtime
                  NAMELINK_COMPONENT ZorvanePrint_Development
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ZorvanePrint_Development)
  set_property(GLOBAL PROPERTY ZP_PACKAGE_PUBLIC ${target})
  set_property(GLOBAL PROPERTY ZP_PACKAGE_PUBLIC_OUTPUT ${output})

  if(BUILD_SHARED_LIBS AND ZP_STATIC_ARCHIVE)
    # The same code as a static archive beside the shared library, as a distribution's development
    # package ships both: the engine's objects as built for the shared library (a static link
    # resolves hidden symbols as well), the library's own sources once more. Not exported: the
    # CMake package names the shared library; pkg-config --static gives what the archive needs.
    add_library(${target}_archive STATIC ${P_SOURCES} ${objects})
    if(bundled)
      add_dependencies(${target}_archive ${bundled})
    endif()
    target_include_directories(${target}_archive PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_definitions(${target}_archive PRIVATE ZORVANEPRINT_BUILDING)
    set_target_properties(${target}_archive PROPERTIES OUTPUT_NAME ${output} POSITION_INDEPENDENT_CODE ON)
    install(TARGETS ${target}_archive ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ZorvanePrint_Development)
    set_property(GLOBAL PROPERTY ZP_PACKAGE_ARCHIVE ${target}_archive)
  endif()
endfunction()

# Called once, after every library was declared.
function(zp_package_finish)
  get_property(public GLOBAL PROPERTY ZP_PACKAGE_PUBLIC)
  get_property(output GLOBAL PROPERTY ZP_PACKAGE_PUBLIC_OUTPUT)
  # What the bundled libraries link from outside (Qt, which brings the threads; libcups; HarfBuzz's
  # subsetter; libdeflate); never those libraries themselves, whose objects the public library holds.
  set(outside Qt6::Gui Qt6::Core Cups::Cups harfbuzz-subset harfbuzz deflate)
  target_link_libraries(${public} PUBLIC Qt6::Widgets Qt6::PrintSupport PRIVATE ${outside})
  get_property(archive GLOBAL PROPERTY ZP_PACKAGE_ARCHIVE)
  if(archive)
    target_link_libraries(${archive} PRIVATE Qt6::Widgets Qt6::PrintSupport ${outside})
  endif()

  install(EXPORT ZorvanePrintTargets NAMESPACE ZorvanePrint:: DESTINATION ${ZP_PACKAGE_CMAKEDIR}
          COMPONENT ZorvanePrint_Development)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZorvanePrintConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/ZorvanePrintConfig.cmake
                                INSTALL_DESTINATION ${ZP_PACKAGE_CMAKEDIR})
  # Until a 2.0, an application built against 1.x builds against any later 1.y.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZorvanePrintConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/ZorvanePrintConfig.cmake ${PROJECT_BINARY_DIR}/ZorvanePrintConfigVersion.cmake
          DESTINATION ${ZP_PACKAGE_CMAKEDIR} COMPONENT ZorvanePrint_Development)

  # A static library needs what it links on the application's link line; a shared one does not.
  if(BUILD_SHARED_LIBS)
    set(ZP_PC_LIBS "-lzorvaneprint")
    set(ZP_PC_LIBS_PRIVATE "-lcups -lharfbuzz-subset -lharfbuzz -ldeflate")
    set(ZP_PC_REQUIRES_PRIVATE "Qt6Gui Qt6Core")
  else()
    set(ZP_PC_LIBS "-l${output} -lcups -lharfbuzz-subset -lharfbuzz -ldeflate")
    set(ZP_PC_LIBS_PRIVATE "")
    set(ZP_PC_REQUIRES_PRIVATE "")
  endif()
  file(RELATIVE_PATH ZP_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" ZP_PC_UP "${ZP_PC_UP}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zorvaneprint.pc.in ${PROJECT_BINARY_DIR}/zorvaneprint.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/zorvaneprint.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT ZorvanePrint_Development)
endfunction()
