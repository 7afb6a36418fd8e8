#!/usr/bin/env bash
# Installs what is missing, builds ZorvanePrint and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zorvaneprint
exec "$root/build/default/app/zorvaneprint" "$@"
