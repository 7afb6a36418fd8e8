#!/bin/sh
# Retakes example-preview.png: the SQLite table example's Print Preview, under a private Xvfb
# server, on a sample database made here. Needs xvfb-run, openbox, xdotool, ImageMagick (import,
# convert), xwininfo and python3.
#   docs/screenshots/take-example.sh build/default/examples/sqltable/zorvaneprint-sqltable
set -eu
. "$(dirname "$0")/session.sh"
if [ "${1:-}" = "--inside" ]; then
  binary=$2 out=$3 work=$4
  session_start_wm
  "$binary" "$work/shop.sqlite" orders >/dev/null 2>&1 &
  app=$!
  sleep 3
  xdotool key ctrl+shift+p
  sleep 4
  shoot "Print Preview" example-preview.png
  kill "$app" "$wm"
  exit 0
fi

session_prepare "$1"
python3 - "$work/shop.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, city TEXT, placed TEXT, total REAL, note TEXT)")
cities = ["Lisbon", "Oslo", "Graz", "Turku", "Porto", "Lyon"]
for i in range(1, 201):
    note = "Deliver to the back door; call ahead, the bell does not work" if i % 7 == 0 else ""
    db.execute("INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?)",
               (i, "Customer %d" % i, cities[i % len(cities)], "2026-%02d-%02d" % (1 + i % 12, 1 + i % 28),
                round(i * 13.75, 2), note))
db.commit()
PY
HOME="$work" CUPS_SERVER=/nonexistent XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$binary" "$out" "$work"
