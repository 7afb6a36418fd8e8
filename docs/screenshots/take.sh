#!/bin/sh
# Retakes window.png, preview.png (File > Print Preview) and report-page1.png from a built
# zorvaneprint under a private Xvfb server.
# Needs xvfb-run, openbox, xdotool, ImageMagick (import, convert), xwininfo and pdftoppm.
#   docs/screenshots/take.sh build/default/app/zorvaneprint
# The window manager shows only the close button, as desktops that honour the window's hints do
# (openbox by default draws minimise and maximise buttons whatever a window asks for).
set -eu
if [ "${1:-}" = "--inside" ]; then
  binary=$2 out=$3 work=$4
  openbox --config-file "$work/rc.xml" >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$binary" >/dev/null 2>&1 &
  app=$!
  sleep 4
  # Crops the root window to the framed window titled $1 into $out/$2.
  shoot() {
    id=$(xwininfo -root -tree | awk -v t="\"$1\"" 'index($0, t) {print $1; exit}')
    frame=$(xwininfo -children -id "$id" | awk '/Parent window id/ {print $4}')
    geometry=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                             /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "$geometry" +repage -strip "$out/$2"
  }
  shoot "Print Grid Demo" window.png
  xdotool key ctrl+shift+p
  sleep 4
  shoot "Print Preview" preview.png
  xdotool key Escape
  sleep 1
  # Enter in the title box runs Print; Enter on the dialog's printer list presses its Print.
  xdotool key Return
  sleep 2
  xdotool key Return
  sleep 4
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
# No print server: the built-in PDF printer is the current one and writes into ~/Documents.
HOME="$work/home" CUPS_SERVER=/nonexistent XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1024x900x24" "$0" --inside "$binary" "$out" "$work"
pdftoppm -png -r 80 -f 1 -l 1 "$work/home/Documents/Zorvane Print Demo.pdf" "$work/report"
convert "$work/report-1.png" -strip "$out/report-page1.png"
