#!/usr/bin/env bash
# Runs the real program with its command-line switches on its own X server
# and a temporary HOME: "-v" writes buildnum.txt and ends without a window;
# "--crash" ends through the crash log, which holds the build number, the
# memory and a backtrace. Usage: switches_test.sh <program>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run() {
  HOME=$home/home XDG_DATA_HOME=$home/xdg TOLVANE_USER_DATA_DIR= \
    "$here/scripts/with-xvfb.sh" timeout 20 "$program" "$@"
}
mkdir -p "$home/cwd"
(cd "$home/cwd" && run --grid-drop-cutter -V --crash) >/dev/null 2>&1
status=$?
if [ $status -eq 124 ] || ! grep -qx "BUILDNUM [0-9]*" "$home/cwd/buildnum.txt" 2>/dev/null; then
  echo "-v did not write buildnum.txt and end (status $status)" >&2
  exit 1
fi
if [ -e "$home/xdg/Tolvane/crash.log" ]; then
  echo "-v before --crash must not crash" >&2
  exit 1
fi
run --CRASH >/dev/null 2>&1
log=$home/xdg/Tolvane/crash.log
for want in "segmentation fault" "Build " "System Memory = " "tolvane("; do
  if ! grep -q "$want" "$log" 2>/dev/null; then
    echo "crash.log lacks '$want'" >&2
    cat "$log" >&2 2>/dev/null
    exit 1
  fi
done
echo "switches and crash log behave"
