#!/usr/bin/env bash
# Starts the real program on its own X server with a temporary HOME, as on a
# first start (sample part, units question), and checks that the toolkit
# reported no critical error and no warning on the way: each one is a widget
# given a size it cannot be drawn in. It starts once on a bare server and once under a window
# manager (openbox), as users meet it: there the toolkit shows the main window
# only after the manager has told its border sizes, which lays the window out
# differently. A third start opens a part named on the command line, where
# the program's units question comes before the file's. Usage:
# startup_output_test.sh <program>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

for tool in openbox xwininfo; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool is not installed (run scripts/setup-deps.sh)" >&2
    exit 1
  fi
done

# Runs one first start; $1 names it, the rest is the command that starts the
# program on the new server. Fails on anything but a clean start.
first_start() {
  local name=$1
  shift
  local out=$home/output-$name.txt
  local reached=$home/reached-$name
  rm -rf "$home/home" "$home/xdg" "$reached"
  # On the program's server: starts it, and ends it once the program's units
  # question (titled "Select Units", as is the question of a part on the
  # command line that follows it) stands on the screen: by then the toolkit
  # has laid out and drawn every window of the start. A loaded machine may
  # take many seconds to get there, so the watch waits for the window,
  # within the program's two minutes.
  local watch=$home/watch.sh
  cat >"$watch" <<'WATCH'
#!/usr/bin/env bash
reached=$1
shift
timeout 120 "$@" &
runner=$!
while kill -0 "$runner" 2>/dev/null; do
  if xwininfo -name "Select Units" 2>/dev/null | grep -q "Map State: IsViewable"; then
    touch "$reached"
    break
  fi
  sleep 0.1
done
# The timeout passes the signal on to what it started.
kill -TERM "$runner" 2>/dev/null
wait "$runner" 2>/dev/null
exit 0
WATCH
  chmod +x "$watch"
  HOME=$home/home XDG_DATA_HOME=$home/xdg XDG_CONFIG_HOME=$home/home/.config \
    XDG_CACHE_HOME=$home/home/.cache TOLVANE_USER_DATA_DIR= \
    "$here/scripts/with-xvfb.sh" "$watch" "$reached" "$@" >"$out" 2>&1

  if [ ! -e "$reached" ]; then
    echo "$name: the program did not show the units question" >&2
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
