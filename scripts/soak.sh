#!/usr/bin/env bash
# Soak (not a test): builds the soak program without sanitizers and prints the sample grid 1,000
# times in one process through the Qt printer catalog to its PDF printer, offscreen. Prints the
# peak and the resident memory after 10 and after all reports, then PASS or FAIL (within 10 %).
#   bash scripts/soak.sh [reports, default 1000]
set -euo pipefail
reports="${1:-1000}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build/fuzz-soak"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZP_BUILD_TESTS=OFF -DZP_BUILD_FUZZ=ON \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target zp_soak
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# A private home and temporary folder: the PDFs go to a temporary folder and are deleted one by one.
env -u PRINTER -u LPDEST QT_QPA_PLATFORM=offscreen HOME="$home" XDG_RUNTIME_DIR="$home" TMPDIR="$home" \
  "$build/fuzz/zp_soak" "$reports"
