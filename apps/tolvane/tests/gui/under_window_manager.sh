#!/usr/bin/env bash
# Runs a test program on an X server of its own under a window manager
# (openbox), as users meet the program: there the toolkit waits for the
# manager's frame sizes before it maps a window, and the manager, not the
# program, has the last word on where a window stands.
# Usage: under_window_manager.sh <program> [arguments]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
if ! command -v openbox >/dev/null 2>&1; then
  echo "openbox is not installed (run scripts/setup-deps.sh)" >&2
  exit 1
fi
program=$(realpath "$1")
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# openbox starts the program once it manages the screen, and ends when
# asked after the program has ended; the program's status is kept in a file.
{
  echo '#!/usr/bin/env bash'
  printf '%s\n' "$(printf '%q ' "$program" "$@")"
  printf 'echo $? > %q\n' "$tmp/status"
  echo 'openbox --exit'
} >"$tmp/run"
chmod +x "$tmp/run"
HOME=$tmp "$here/scripts/with-xvfb.sh" timeout 600 openbox --sm-disable --startup "$tmp/run"
if [ ! -s "$tmp/status" ]; then
  echo "the program did not run to its end under the window manager" >&2
  exit 1
fi
exit "$(cat "$tmp/status")"
