#!/usr/bin/env bash
# Runs one command on an X server of its own, so GUI tests can run side by
# side under CTest without sharing a display. Mesa renders GL in software
# there.
set -uo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is not installed (run scripts/setup-deps.sh)" >&2
  exit 1
fi

tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -nolisten tcp \
  3>"$tmp/display" 2>"$tmp/log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
  [ -s "$tmp/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n1 "$tmp/display" 2>/dev/null)
if [ -z "$display" ]; then
  echo "with-xvfb: the X server did not start" >&2
  cat "$tmp/log" >&2
  exit 1
fi

DISPLAY=":$display" GDK_BACKEND=x11 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 "$@"
