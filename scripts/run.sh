#!/usr/bin/env bash
# Installs what is needed, builds everything and starts Tolvane.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

./scripts/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

app=build/apps/tolvane/tolvane
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built the libraries, tests and benchmarks. The application window does not exist yet;"
echo "run ./scripts/test.sh to run the tests."
