#!/usr/bin/env bash
# Checks that every C++ file git tracks is formatted by the project's .clang-format, listing those
# that are not. Exits non-zero when one is not.
#   bash scripts/check-format.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
unformatted=()
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')
if ((${#unformatted[@]} > 0)); then
  echo "check-format: not formatted by .clang-format (clang-format -i <file> formats one):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: every C++ file is formatted"
