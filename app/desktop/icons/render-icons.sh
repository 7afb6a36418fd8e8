#!/bin/sh
# Renders the committed PNG icons from the two SVG drawings. Needs rsvg-convert (librsvg2-bin)
# and ImageMagick's convert. The 16-pixel icon is a palette image of at most 256 colours.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/png"
mkdir -p "$out"
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
rsvg-convert -w 16 -h 16 "$here/zorvaneprint-16.svg" -o "$tmp"
convert "$tmp" -strip PNG8:"$out/zorvaneprint-16.png"
for size in 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$here/zorvaneprint.svg" -o "$tmp"
  convert "$tmp" -strip PNG32:"$out/zorvaneprint-$size.png"
done
