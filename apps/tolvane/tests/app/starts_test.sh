#!/usr/bin/env bash
# Starts the real program on its own X server with a temporary HOME and XDG
# data folder, lets it run briefly and checks that it was still running (not
# crashed) and made the user's data folders there. Usage: starts_test.sh <program>
set -uo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home/home XDG_DATA_HOME=$home/xdg TOLVANE_USER_DATA_DIR= \
  "$here/scripts/with-xvfb.sh" timeout 3 "$program"
status=$?
if [ $status -ne 124 ]; then
  echo "the program ended by itself with status $status instead of running" >&2
  exit 1
fi
if [ ! -d "$home/xdg/Tolvane/machines" ]; then
  echo "the program did not make its data folders under XDG_DATA_HOME" >&2
  exit 1
fi
echo "started, ran and made $home/xdg/Tolvane/machines"
