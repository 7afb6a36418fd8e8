#!/usr/bin/env bash
# Installs what is missing, builds the default and the sanitizer builds and runs every test in
# both, then the fuzz targets for a bounded time. Exits non-zero when anything fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
jobs="$(nproc)"
status=0
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
if [[ -f fuzz/CMakeLists.txt ]]; then
  echo "== fuzz targets"
  bash scripts/fuzz.sh "${ZP_FUZZ_SECONDS:-60}" || status=1
fi
exit "$status"
