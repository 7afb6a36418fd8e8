#!/bin/sh
# Retakes preview.png: the window's File > Print Preview of the sample report on the built-in PDF
# printer, under a private Xvfb server. Needs xvfb-run, openbox, xdotool, ImageMagick (import,
# convert) and xwininfo.
#   docs/screenshots/take-preview.sh build/default/app/zorvaneprint
set -eu
if [ "${1:-}" = "--inside" ]; then
  binary=$2 out=$3 work=$4
  openbox --config-file "$work/rc.xml" >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$binary" >/dev/null 2>&1 &
  app=$!
  sleep 4
  xdotool key ctrl+shift+p
  sleep 4
  id=$(xwininfo -root -tree | awk '/"Print Preview"/ {print $1; exit}')
  frame=$(xwininfo -children -id "$id" | awk '/Parent window id/ {print $4}')
  geometry=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                           /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "$geometry" +repage -strip "$out/preview.png"
  xdotool key Escape
  sleep 1
  kill "$app" "$wm"
  exit 0
fi

binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/Documents"
cat > "$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
# No print server: the built-in PDF printer is the current one; a preview writes nothing.
HOME="$work/home" CUPS_SERVER=/nonexistent XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1024x900x24" "$0" --inside "$binary" "$out" "$work"
