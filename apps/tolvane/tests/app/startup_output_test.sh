#!/usr/bin/env bash
# Starts the real program on its own X server with a temporary HOME, as on a
# first start (sample part, units question), and checks that the toolkit
# reported no critical error on the way: each one is a widget given a size it
# cannot be drawn in. Usage: startup_output_test.sh <program>
set -uo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out=$home/output.txt

HOME=$home/home XDG_DATA_HOME=$home/xdg TOLVANE_USER_DATA_DIR= \
  "$here/scripts/with-xvfb.sh" timeout 120 "$program" >"$out" 2>&1 &
runner=$!

# The units question is the last window a first start opens; it reads the
# unit preference just before it shows. A loaded machine may take many
# seconds to get there, so wait for that rather than for a fixed time.
reached=0
for _ in $(seq 1 1000); do
  if grep -q "DisplayMM" "$out" 2>/dev/null; then reached=1; break; fi
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
[ $reached = 1 ] && sleep 2
pkill -TERM -P "$runner" 2>/dev/null
kill -TERM "$runner" 2>/dev/null
wait "$runner" 2>/dev/null

if [ $reached = 0 ]; then
  echo "the program did not reach the units question" >&2
  cat "$out" >&2
  exit 1
fi
if grep -q "Gtk-CRITICAL" "$out"; then
  echo "the toolkit reported critical errors at start-up:" >&2
  grep "Gtk-CRITICAL" "$out" >&2
  exit 1
fi
echo "started with no critical toolkit errors"
