#!/usr/bin/env bash
# Reliability figures: how long the user waits on a print server that takes connections but never
# answers (window shown, printer dialog open, print failure shown), against a private print
# server. Figures only; the behaviour itself is tested by the test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zp_bench_stalled_server
export QT_QPA_PLATFORM=offscreen
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset PRINTER LPDEST CUPS_SERVER
build/release/bench/zp_bench_stalled_server
