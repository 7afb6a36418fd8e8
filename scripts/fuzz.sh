#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset) and runs each over a copy of its committed corpus
# (fuzz/corpus/<target>/) for a share of the given seconds, printing each target's executions.
# Exits non-zero on any crash, leak, timeout or sanitizer finding; the failing inputs are kept in
# build/fuzz/findings/.
#   bash scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# target:weight, the report engine gets the largest share: its input space is the widest.
targets=(fuzz_report:2 fuzz_column_layout:1 fuzz_column_layout_widget:1 fuzz_csv_table:1)
names=()
total=0
for entry in "${targets[@]}"; do
  names+=("${entry%%:*}")
  total=$((total + ${entry##*:}))
done

echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${names[@]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"
mkdir -p "$work/home"

status=0
for entry in "${targets[@]}"; do
  target="${entry%%:*}"
  share=$((seconds * ${entry##*:} / total))
  ((share < 5)) && share=5
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  if [[ -d "fuzz/corpus/$target" ]]; then
    cp -R "fuzz/corpus/$target/." "$work/$target/corpus/"
  fi
  log="$work/$target/log"
  rc=0
  env QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_RUNTIME_DIR="$work/home" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
    "build/fuzz/fuzz/$target" -max_total_time="$share" -timeout=30 -rss_limit_mb=4096 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" >"$log" 2>&1 || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  echo "$target: ${runs:-0} executions in ${share} s"
  if ((rc != 0)); then
    status=1
    echo "$target: FAILED (exit $rc)"
    grep -E "invariant broken|ERROR: |runtime error|SUMMARY" "$log" | head -n 20 || true
    mkdir -p "$findings/$target"
    cp -R "$work/$target/artifacts/." "$findings/$target/" 2>/dev/null || true
    cp "$log" "$findings/$target/log.txt"
    echo "$target: inputs and log in $findings/$target/"
  fi
done
exit "$status"
