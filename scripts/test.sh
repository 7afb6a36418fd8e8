#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted by .clang-format, builds the
# default and the sanitizer builds and runs every test in both, then the fuzz targets for a
# bounded time, then checks that a packager's plain Release build (no preset, so warnings are not
# errors) configures and builds. Exits non-zero when anything fails, and ends with one summary
# line over all of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh --test
jobs="$(nproc)"
status=0
passed=0
failed=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "== format"
if bash scripts/check-format.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  status=1
fi
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log" || true
  # "100% tests passed, 0 tests failed out of 25"
  summary="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)"
  if [[ -z "$summary" ]]; then
    echo "test.sh: ctest of the $preset build gave no result" >&2
    status=1
    failed=$((failed + 1))
    continue
  fi
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
  bad="$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  ((bad == 0)) || status=1
done
if [[ -f fuzz/CMakeLists.txt ]]; then
  echo "== fuzz targets"
  if bash scripts/fuzz.sh "${ZP_FUZZ_SECONDS:-60}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
fi
echo "== plain Release build"
# The packager's command, cmake -S . -B <dir> -DCMAKE_BUILD_TYPE=Release && cmake --build <dir>,
# kept cheap: the program and the test whose code GCC 12 warns about at -O3, which must not fail.
plain="$root/build/plain"
if cmake -S . -B "$plain" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build "$plain" -j "$jobs" --target zorvaneprint tst_LastColumnFit &&
  ! grep -q -- '-Werror' "$plain/compile_commands.json"; then
  passed=$((passed + 1))
else
  echo "test.sh: the plain Release build failed" >&2
  failed=$((failed + 1))
  status=1
fi
echo "test.sh: $passed passed, $failed failed"
exit "$status"
