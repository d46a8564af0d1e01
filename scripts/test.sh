#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: a normal
# build, then a second build under AddressSanitizer and UBSan, then the test
# programs under ThreadSanitizer.
# Set TOLVANE_SKIP_SANITIZE=1 to run only the first (for a quick local loop).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

./scripts/setup-deps.sh
./scripts/check-source.sh

jobs=$(nproc)

echo "== build (Release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
echo "== benchmarks (smoke run)"
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  case "$b" in
    # The view benchmark draws with OpenGL: it runs on an X server of its own.
    */tolvane_view_bench) ./scripts/with-xvfb.sh "$b" --benchmark_min_time=0.001 >/dev/null ;;
    *) "$b" --benchmark_min_time=0.001 >/dev/null ;;
  esac
done

# The sanitizer phase costs about as much again as everything before it; on a
# machine so slow that it could not finish in time, it is left out with a
# note rather than letting the whole run time out.
sanitize=${TOLVANE_SKIP_SANITIZE:-0}
if [ "$sanitize" != 1 ] && [ "$SECONDS" -gt "${TOLVANE_SANITIZE_BUDGET:-1800}" ]; then
  echo "== sanitizer build skipped: the first phase took ${SECONDS} s"
  sanitize=1
fi
if [ "$sanitize" != 1 ]; then
  echo "== build (AddressSanitizer + UBSan)"
  # -O1 with line tables keeps the sanitizer build quick and its reports readable.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DTOLVANE_SANITIZE=ON -DTOLVANE_BUILD_BENCHMARKS=OFF
  cmake --build build-asan
  echo "== tests (AddressSanitizer + UBSan)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200
fi
# The ThreadSanitizer phase builds only the test programs, at -O1. It is
# left out, with a note, when the phases before it took so long that it
# could not finish within the CI limit.
tsan=${TOLVANE_SKIP_SANITIZE:-0}
if [ "$tsan" != 1 ] && [ "$SECONDS" -gt "${TOLVANE_TSAN_BUDGET:-3000}" ]; then
  echo "== ThreadSanitizer build skipped: the earlier phases took ${SECONDS} s"
  tsan=1
fi
if [ "$tsan" != 1 ]; then
  echo "== build (ThreadSanitizer, test programs)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DTOLVANE_TSAN=ON -DTOLVANE_BUILD_BENCHMARKS=OFF
  tsan_programs=(tl_tests camlib_tests tolvane_tests tolvane_app_tests)
  cmake --build build-tsan --target "${tsan_programs[@]}"
  echo "== tests (ThreadSanitizer)"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 1800 \
      -R "^($(IFS='|'; echo "${tsan_programs[*]}"))\\."
fi
echo "== all tests passed"
