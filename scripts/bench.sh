#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks of the release preset and runs them: the micro
# benchmarks, the command-line program's CSV path against the in-memory grid and its memory on a
# million rows, then the report on 100,000 and 10,000 rows and a long-notes variant against the
# bare programs, 3 rounds each, and the report alone on 1,000,000 rows. Extra arguments go to
# zp_bench_report. Exits non-zero when a target is missed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh --test
cmake --preset release >/dev/null
cmake --build --preset release --target zp_bench_report zp_bench_micro zp_bench_grid zp_bench_table zp_bench_tableprint
cmake --build --preset release --target zp_bench_preview zp_bench_range
export QT_QPA_PLATFORM=offscreen
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
missed=0 # a benchmark that misses its target lets the others run first
echo "== loading 100,000 rows into the grid widget"
build/release/bench/zp_bench_grid
echo
# printTable over a model in at most 1.15 x "Save as PDF" at 100,000 rows; the three take turns.
echo "== an application's table: model adapter and paint-device printer"
build/release/bench/zp_bench_tableprint --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true || missed=1
echo
# The preview shows its first page within 200 ms, its last in under 100 ms, in under 30 MiB more.
echo "== print preview of 100,000 and 1,000,000 rows"
build/release/bench/zp_bench_preview --rows 100000,1000000 --runs 3 || missed=1
echo
# Ten pages of 1,000,000 rows in at most 1.5 x ten pages of 10,000 rows.
echo "== a range of pages costs its pages"
build/release/bench/zp_bench_range --benchmark_repetitions=3 --benchmark_report_aggregates_only=true || missed=1
echo
echo "== micro benchmarks"
build/release/bench/zp_bench_micro --benchmark_min_time=0.2
echo
echo "== zorvaneprint-table: CSV against the in-memory grid, memory from a file and a pipe, header keys"
build/release/bench/zp_bench_table --rows 100000 --big-rows 1000000 --pipe-rows 2000000 --runs 3 || missed=1
echo
echo "== report against the bare programs"
build/release/bench/zp_bench_report --rows 100000,10000 --runs 5 --long-rows 10000 --linear-rows 1000000 "$@" || missed=1
echo
# The report's own PDF writer makes pages on every processor the process may use: the engine
# alone (wall and CPU seconds, peak and starting memory in KiB) on 1, 2 and 4 cores and on all.
echo "== the engine on 1, 2, 4 and all cores (taskset)"
pdfs="$(mktemp -d)"
last=$(($(nproc) - 1))
for rows in 100000 1000000; do
  for cores in 0 0-1 0-3 "0-$last"; do
    printf '%8d rows, cores %-5s ' "$rows" "$cores"
    taskset -c "$cores" build/release/bench/zp_bench_report --child engine --rows "$rows" --texts sample --dir "$pdfs" |
      grep -o 'wall=[^ ]* cpu=[^ ]* peak_kb=[^ ]* rss_before_kb=[^ ]*'
    rm -f "$pdfs"/*.pdf
  done
done
rm -rf "$pdfs"
exit "$missed"
