#!/usr/bin/env bash
# Builds the Debian packages from a release build: zorvaneprint (the window), zorvaneprint-table
# (the command-line program), libzorvaneprint1 (the shared library) and libzorvaneprint-dev, then
# checks them with lintian when it is installed (scripts/packages-test.txt has it).
#   bash scripts/make-debs.sh [output folder]        (default: build/debs/packages)
# ZP_DEBS_BUILD_DIR names the build folder (default build/debs), ZP_DEBS_JOBS the build's jobs.
# Needs, beside what building needs (scripts/packages.txt), Debian's dpkg-dev and file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZP_DEBS_BUILD_DIR:-$root/build/debs}"
out="${1:-$build/packages}"
# Debian's own build flags (hardening, paths kept out of the binaries), as a package's build has
# them, without -g: no debug symbol package is made, and CPack strips programs and shared
# libraries but not the static archive. Given on every run, as CMake reads the environment's
# flags only on a build folder's first one; CMake reads no CPPFLAGS, so they go with the compiler's.
eval "$(DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --export=sh)"
# /usr at configure time, so that the libraries go where Debian's loader looks (lib/<multiarch>).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LDFLAGS" \
  -DBUILD_SHARED_LIBS=ON -DZP_STATIC_ARCHIVE=ON -DZP_BUILD_TESTS=OFF -DZP_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "${ZP_DEBS_JOBS:-$(nproc)}"
rm -rf "$build/cpack"
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack" >/dev/null
mkdir -p "$out"
rm -f "$out"/*.deb
mv "$build"/cpack/*.deb "$out"/
ls "$out"/*.deb
if command -v lintian >/dev/null; then
  lintian --fail-on error "$out"/*.deb
else
  echo "make-debs: lintian is not installed; the packages are not checked" >&2
fi
