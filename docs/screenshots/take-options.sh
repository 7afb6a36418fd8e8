#!/bin/sh
# Retakes report-options-page2.png: page 2 of a report printed with the header band on every
# page, "Page N of M" and texts at the footer's sides, by a built zorvaneprint-table, from a
# sample CSV it makes. Needs pdftoppm and ImageMagick (convert).
#   docs/screenshots/take-options.sh build/default/table/zorvaneprint-table
set -eu
binary=$1
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "Order,Customer,City,Placed,Total"
  i=1
  while [ "$i" -le 120 ]; do
    echo "$((1000 + i)),Customer $i,City $((i % 17 + 1)),2026-$(printf %02d $((i % 12 + 1)))-$(printf %02d $((i % 28 + 1))),$((i * 37 % 900)).$((i % 10))0"
    i=$((i + 1))
  done
} > "$work/orders.csv"
QT_QPA_PLATFORM=offscreen "$binary" --header-every-page --page-of --footer-left "%f" \
  --footer-right "printed 2026-12-25 21:30" --title "Orders" -o "$work/orders.pdf" "$work/orders.csv"
pdftoppm -png -r 80 -f 2 -l 2 "$work/orders.pdf" "$work/page"
convert "$work"/page-*2.png -strip "$out/report-options-page2.png"
