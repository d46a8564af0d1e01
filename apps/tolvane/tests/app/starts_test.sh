#!/usr/bin/env bash
# Starts the real program on its own X server with a temporary HOME and XDG
# data folder and checks that it keeps running (does not crash) and makes the
# user's data folders there. A loaded machine may take many seconds to start
# GTK, so the check waits for the folders rather than for a fixed time.
# Usage: starts_test.sh <program>
set -uo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home/home XDG_DATA_HOME=$home/xdg TOLVANE_USER_DATA_DIR= \
  "$here/scripts/with-xvfb.sh" timeout 120 "$program" &
runner=$!

made=0
for _ in $(seq 1 1000); do
  if [ -d "$home/xdg/Tolvane/machines" ]; then made=1; break; fi
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.1
done
# Let it run a moment with its window up before asking it to stop.
[ $made = 1 ] && sleep 1
alive=0
kill -0 "$runner" 2>/dev/null && alive=1
pkill -TERM -P "$runner" 2>/dev/null
kill -TERM "$runner" 2>/dev/null
wait "$runner" 2>/dev/null

if [ $alive = 0 ]; then
  echo "the program ended by itself instead of running" >&2
  exit 1
fi
if [ $made = 0 ]; then
  echo "the program did not make its data folders under XDG_DATA_HOME" >&2
  exit 1
fi
echo "started, ran and made $home/xdg/Tolvane/machines"
