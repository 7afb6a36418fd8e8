#!/bin/sh
# Retakes window.png (with the Report menu open), preview.png (File > Print Preview), dialog.png (the printer dialog with no
# print server) and report-page1.png from a built
# zorvaneprint under a private Xvfb server.
# Needs xvfb-run, openbox, xdotool, ImageMagick (import, convert), xwininfo and pdftoppm.
#   docs/screenshots/take.sh build/default/app/zorvaneprint
set -eu
. "$(dirname "$0")/session.sh"
if [ "${1:-}" = "--inside" ]; then
  binary=$2 out=$3 work=$4
  session_start_wm
  "$binary" >/dev/null 2>&1 &
  app=$!
  sleep 4
  xdotool key alt+r
  sleep 1
  shoot "Print Grid Demo" window.png
  xdotool key Escape
  sleep 1
  xdotool key ctrl+shift+p
  sleep 4
  shoot "Print Preview" preview.png
  xdotool key Escape
  sleep 1
  # Enter in the title box runs Print; Enter on the dialog's printer list presses its Print.
  xdotool key Return
  sleep 2
  shoot "Select Printer" dialog.png
  xdotool key Return
  sleep 4
  kill "$app" "$wm"
  exit 0
fi

session_prepare "$1"
mkdir -p "$work/home/Documents"
# No print server: the built-in PDF printer is the current one and writes into ~/Documents.
HOME="$work/home" CUPS_SERVER=/nonexistent XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1024x900x24" "$0" --inside "$binary" "$out" "$work"
pdftoppm -png -r 80 -f 1 -l 1 "$work/home/Documents/Zorvane Print Demo.pdf" "$work/report"
convert "$work/report-1.png" -strip "$out/report-page1.png"
