# Installs the build into a scratch prefix and checks that a Linux desktop finds everything where
# it looks: the binary and its manual page, the .desktop entry, the AppStream metainfo and the
# hicolor icons, and that the entry and the metainfo pass their validators.
# -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> -DAPP_ID=<desktop id> -DBINDIR=... -DDATADIR=...
# -DMANDIR=... (the last three as GNUInstallDirs gives them)
include("${CMAKE_CURRENT_LIST_DIR}/../support/CheckInstall.cmake")
zp_install_fresh("${BUILD_DIR}" "${PREFIX}")

set(share "${PREFIX}/${DATADIR}")
set(expected
  "${PREFIX}/${BINDIR}/zorvaneprint"
  "${share}/applications/${APP_ID}.desktop"
  "${share}/metainfo/${APP_ID}.metainfo.xml"
  "${share}/icons/hicolor/scalable/apps/${APP_ID}.svg")
foreach(size 16 32 48 64 128 256)
  list(APPEND expected "${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()
zp_expect_installed(${expected})
zp_expect_manual_page("${PREFIX}/${MANDIR}/man1/zorvaneprint.1.gz")
execute_process(COMMAND test -x "${PREFIX}/${BINDIR}/zorvaneprint" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed binary is not executable")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${share}/applications/${APP_ID}.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${share}/metainfo/${APP_ID}.metainfo.xml"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
