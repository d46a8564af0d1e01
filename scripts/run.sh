#!/usr/bin/env bash
# Installs what is needed, builds everything and starts Tolvane.
set -euo pipefail

# File names are given relative to where the user stands; the build runs
# from the repository.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath "$a")"); else args+=("$a"); fi
done
cd "$(dirname "${BASH_SOURCE[0]}")/.."

./scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

if [ -z "${DISPLAY:-}" ]; then
  echo "Tolvane needs an X display: set DISPLAY, or run it under xvfb-run." >&2
  exit 1
fi
# The 3-D view uses GLX, so GTK must talk X11 even under Wayland.
export GDK_BACKEND=x11
exec build/apps/tolvane/tolvane "${args[@]}"
