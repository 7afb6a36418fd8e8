# shellcheck shell=sh disable=SC2034 # the variables set here are the calling script's
# The private X session the take*.sh scripts shoot in; sourced, not run.
# The window manager shows only the close button, as desktops that honour the window's hints do
# (openbox by default draws minimise and maximise buttons whatever a window asks for).

# Outside the session: the absolute path of the binary $1 in $binary, this folder in $out and a
# scratch folder, removed on exit, in $work, with the window manager's configuration in it.
session_prepare() {
  binary=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  out=$(cd "$(dirname "$0")" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cat > "$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
}

# Inside the session: starts the window manager, its process in $wm.
session_start_wm() {
  openbox --config-file "$work/rc.xml" >/dev/null 2>&1 &
  wm=$!
  sleep 1
}

# Inside the session: crops the root window to the framed window titled $1 into $out/$2.
shoot() {
  id=$(xwininfo -root -tree | awk -v t="\"$1\"" 'index($0, t) {print $1; exit}')
  frame=$(xwininfo -children -id "$id" | awk '/Parent window id/ {print $4}')
  geometry=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                           /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "$geometry" +repage -strip "$out/$2"
}
