#!/usr/bin/env bash
# Starts the real program on its own X server with a temporary HOME, as on a
# first start (sample part, units question), and checks that the toolkit
# reported no critical error and no warning on the way: each one is a widget
# given a size it cannot be drawn in. It starts once on a bare server and once under a window
# manager (openbox), as users meet it: there the toolkit shows the main window
# only after the manager has told its border sizes, which lays the window out
# differently. A third start opens a part named on the command line, which
# first asks for the file's units. Usage: startup_output_test.sh <program>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

if ! command -v openbox >/dev/null 2>&1; then
  echo "openbox is not installed (run scripts/setup-deps.sh)" >&2
  exit 1
fi

# Runs one first start; $1 names it, the rest is the command that starts the
# program on the new server. Fails on anything but a clean start.
first_start() {
  local name=$1
  shift
  local out=$home/output-$name.txt
  rm -rf "$home/home" "$home/xdg"
  HOME=$home/home XDG_DATA_HOME=$home/xdg XDG_CONFIG_HOME=$home/home/.config \
    XDG_CACHE_HOME=$home/home/.cache TOLVANE_USER_DATA_DIR= \
    "$here/scripts/with-xvfb.sh" timeout 120 "$@" >"$out" 2>&1 &
  local runner=$!

  # The units question is the last window a first start opens; it reads the
  # unit preference just before it shows. The file-units question for a part
  # on the command line reads it too, to show the sizes in it. A loaded machine may take many
  # seconds to get there, so wait for that rather than for a fixed time.
  local reached=0
  for _ in $(seq 1 1000); do
    if grep -q "DisplayMM" "$out" 2>/dev/null; then reached=1; break; fi
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  [ $reached = 1 ] && sleep 2
  # The timeout passes the signal on to everything it started.
  pkill -TERM -P "$runner" 2>/dev/null
  kill -TERM "$runner" 2>/dev/null
  wait "$runner" 2>/dev/null

  if [ $reached = 0 ]; then
    echo "$name: the program did not reach the units question" >&2
    cat "$out" >&2
    return 1
  fi
  if grep -q "Gtk-CRITICAL\|Gtk-WARNING" "$out"; then
    echo "$name: the toolkit reported critical errors or warnings at start-up:" >&2
    grep "Gtk-CRITICAL\|Gtk-WARNING" "$out" >&2
    return 1
  fi
  echo "$name: started with no critical toolkit errors or warnings"
}

status=0
first_start "without a window manager" "$program" || status=1
# openbox starts the program once it manages the screen.
first_start "under openbox" openbox --sm-disable --startup "$(printf '%q' "$program")" || status=1
part=$home/part.stl
printf 'solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 20 5\nendloop\nendfacet\nendsolid part\n' >"$part"
first_start "opening a part under openbox" openbox --sm-disable --startup "$(printf '%q %q' "$program" "$part")" || status=1
exit $status
