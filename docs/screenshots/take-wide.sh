#!/bin/sh
# Retakes wide-fit-page.png, wide-natural-page1.png and wide-natural-across.png: a real wide
# table, star98.csv of Debian's python3-statsmodels (22 columns of numbers, 303 rows), printed
# by a built zorvaneprint-table with its columns scaled to the page (the default), and at their
# own widths with the first column on every page across (--fit natural --repeat-columns 1):
# page 1, and the first page of the second column page. Needs apt-get (to download the package
# only, unless the CSV file is given) and pdftoppm.
#   docs/screenshots/take-wide.sh build/default/table/zorvaneprint-table [star98.csv]
set -eu
binary=$1
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
csv=${2:-}
if [ -z "$csv" ]; then
  (cd "$work" && apt-get download python3-statsmodels >/dev/null 2>&1 && dpkg -x python3-statsmodels_*.deb pkg)
  csv=$(find "$work/pkg" -name star98.csv | head -n 1)
fi
QT_QPA_PLATFORM=offscreen "$binary" --page-of -o "$work/fit.pdf" "$csv"
QT_QPA_PLATFORM=offscreen "$binary" --fit natural --repeat-columns 1 --page-of -o "$work/natural.pdf" "$csv"
# Down, then across: the second column page starts after as many pages as the rows take.
across=$(($(pdfinfo "$work/fit.pdf" | sed -n 's/^Pages: *//p') + 1))
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/fit.pdf" "$out/wide-fit-page"
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/natural.pdf" "$out/wide-natural-page1"
pdftoppm -png -r 60 -f "$across" -l "$across" -singlefile "$work/natural.pdf" "$out/wide-natural-across"
