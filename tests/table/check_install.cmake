# Installs the build into a scratch prefix and checks that zorvaneprint-table and its manual page
# are where man and the shell look, and that the page formats without warnings.
# -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> -DBINDIR=... -DMANDIR=... (GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/../support/CheckInstall.cmake")
zp_install_fresh("${BUILD_DIR}" "${PREFIX}")
set(binary "${PREFIX}/${BINDIR}/zorvaneprint-table")
set(page "${PREFIX}/${MANDIR}/man1/zorvaneprint-table.1.gz")
zp_expect_installed("${binary}")
zp_expect_manual_page("${page}")
file(REMOVE_RECURSE "${PREFIX}")
