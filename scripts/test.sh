#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test, in three
# phases: a Release build with its tests and a smoke run of the benchmarks,
# then a build under AddressSanitizer and UBSan with its tests, then the test
# programs under ThreadSanitizer.
#
# CI stops a run after 90 minutes, so a sanitizer phase whose predicted end
# lies past TOLVANE_CI_MINUTES (75) minutes of this script is left out, with
# a line saying so. Its length is predicted from what the Release phase took
# on this machine in this run (see predict_phase). The minutes of each phase
# are printed at the end, also when a step failed: a phase that failed is
# marked so, one that never started is "not reached".
# Set TOLVANE_SKIP_SANITIZE=1 to run only the first phase (a quick local loop).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc)
limit=$((${TOLVANE_CI_MINUTES:-75} * 60))
tsan_programs=(tl_tests camlib_tests tolvane_tests tolvane_app_tests)

# How much longer a sanitizer build takes than the Release build of the same
# objects, and its tests than the same tests in the Release build, in
# percent, in wall-clock time; and how much longer the longest case takes
# alone (the tail of a phase, since its tests start the longest cases
# first). The sanitizer builds compile in batches of eight (a unity build;
# the files listed as skipped and the window test programs go one by one),
# and each test program runs with a pool of two workers. Measured:
# - AddressSanitizer + UBSan build: 1.37 times the Release build's time for
#   its objects on a fresh clone pinned to two cores (22 against 16 min)
#   and on the quiet 8-core machine (0.93 to 1.37 in earlier runs).
# - Its tests: 5.3 times the Release tests on six cores (323 against 61 s),
#   6.4 times pinned to two cores; the longest case 4 times its Release
#   time (the window programs' shards), compute cases up to 18 times but
#   far shorter.
# - ThreadSanitizer build of the four test programs: 0.34 times.
# - Its cases: 9.6 times the same cases in the Release tests on six cores
#   (334 s); single cases up to 27 times (JobFromStl, 5 s in Release).
# The factors lie a quarter and more above those figures: a phase predicted
# too long is left out, one predicted too short ends the whole run.
asan_build_percent=160
asan_test_percent=800
asan_case_percent=800
tsan_build_percent=60
tsan_test_percent=1400
tsan_case_percent=3000

declare -A took=() note=()
# The phase under way: one that ends the script before its minutes are
# taken failed.
current=
phases=(release asan tsan)
declare -A title=([release]="Release build, tests, benchmarks" [asan]="AddressSanitizer + UBSan"
  [tsan]="ThreadSanitizer")

summary()
{
  echo "== phase minutes"
  local phase
  for phase in "${phases[@]}"; do
    if [ -n "${took[$phase]:-}" ]; then
      awk -v s="${took[$phase]}" -v t="${title[$phase]}" 'BEGIN { printf "   %-34s %5.1f\n", t, s / 60 }'
    elif [ "$phase" = "$current" ]; then
      awk -v s="$((SECONDS - phase_start))" -v t="${title[$phase]}" \
        'BEGIN { printf "   %-34s %5.1f failed\n", t, s / 60 }'
    else
      printf '   %-34s %s\n' "${title[$phase]}" "${note[$phase]:-not reached}"
    fi
  done
  awk -v s="$SECONDS" 'BEGIN { printf "   %-34s %5.1f\n", "whole script", s / 60 }'
}
trap summary EXIT

# The milliseconds of compiling, by the Release build's log, that the
# objects of `targets` took (benchmarks left out), out of all of the Release
# build's compiling; as "part whole".
release_compile_share()
{
  ninja -C build -t commands "$@" 2>/dev/null | grep -oE ' -o [^ ]+\.(o|gch) ' | awk '{print $2}' |
    grep -v '^bench/' >build/.phase-objects || true
  awk 'NR == FNR { wanted[$1] = 1; next }
       FNR > 1 { ms[$4] = $2 - $1 }
       END { for (o in ms) { all += ms[o]; if (o in wanted) part += ms[o] }
             printf "%d %d\n", part, all }' build/.phase-objects build/.ninja_log 2>/dev/null || echo "0 0"
}

# The milliseconds of test process time, by the Release tests' log, that
# the cases of the programs `programs` took, out of all cases, and the
# longest of those cases; as "part whole longest".
release_test_share()
{
  local pattern
  pattern="^($(IFS='|'; echo "$*"))\\."
  awk -v pattern="$pattern" '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3 }
    /^Test time = / { t = $4 * 1000; all += t
                      if (name ~ pattern) { part += t; if (t > longest) longest = t } }
    END { printf "%d %d %d\n", part, all, longest }' build/Testing/Temporary/LastTest.log 2>/dev/null ||
    echo "0 0 0"
}

# Predicts the seconds a sanitizer phase takes: the Release build's time
# scaled by the share of its compiling the phase's objects took and by the
# build factor, plus the longer of two test times: the Release tests' time
# scaled by the share of their process time the phase's programs took and by
# the test factor, and the longest of those cases scaled by the case factor
# (the sanitizer tests start the longest cases first, so the phase cannot
# end before its longest case does).
predict_phase()
{
  local build_percent=$1 test_percent=$2 case_percent=$3 build_share=$4 test_share=$5 part whole longest
  read -r part whole <<<"$build_share"
  local build=$((release_build * build_percent / 100))
  [ "$whole" -gt 0 ] && build=$((build * part / whole))
  read -r part whole longest <<<"$test_share"
  local tests=$((release_tests * test_percent / 100))
  [ "$whole" -gt 0 ] && tests=$((tests * part / whole))
  local tail=$((longest * case_percent / 100 / 1000))
  [ "$tail" -gt "$tests" ] && tests=$tail
  echo $((build + tests))
}

# Hands the Release tests' measured costs to a sanitizer build's CTest,
# which then starts the longest tests first instead of in the order they
# were declared, so no long case is left running alone at the end.
share_test_costs()
{
  mkdir -p "$1/Testing/Temporary"
  cp build/Testing/Temporary/CTestCostData.txt "$1/Testing/Temporary/" 2>/dev/null || true
}

# Runs the phase when it is wanted and its predicted end lies within the
# limit; otherwise says why not.
fits()
{
  local phase=$1 predicted=$2
  if [ "${TOLVANE_SKIP_SANITIZE:-0}" = 1 ]; then
    note[$phase]="skipped (TOLVANE_SKIP_SANITIZE=1)"
    return 1
  fi
  local end=$((SECONDS + predicted))
  if [ "$end" -gt "$limit" ]; then
    note[$phase]="skipped: predicted $((predicted / 60)) min, would end at $((end / 60)) of $((limit / 60))"
    echo "== ${title[$phase]} skipped: it would take about $((predicted / 60)) min and end at" \
      "minute $((end / 60)), past the limit of $((limit / 60))"
    return 1
  fi
  echo "== ${title[$phase]}: predicted $((predicted / 60)) min, ending by minute $((end / 60))"
}

phase_start=$SECONDS
current=release
./scripts/setup-deps.sh
./scripts/check-source.sh

echo "== build (Release)"
step=$SECONDS
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
release_build=$((SECONDS - step))
echo "== tests"
step=$SECONDS
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
release_tests=$((SECONDS - step))
echo "== benchmarks (smoke run)"
# The benchmark programs share nothing, so they run side by side: the run
# takes as long as the slowest one, not the sum. Each one's output goes to a
# log of its own, shown when it fails.
bench_pids=()
bench_names=()
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  run=("$b")
  # The view benchmark draws with OpenGL: it runs on an X server of its own.
  [ "${b##*/}" = tolvane_view_bench ] && run=(./scripts/with-xvfb.sh "$b")
  "${run[@]}" --benchmark_min_time=0.001 >"build/${b##*/}.smoke.log" 2>&1 &
  bench_pids+=($!)
  bench_names+=("${b##*/}")
done
bench_failed=0
for i in "${!bench_pids[@]}"; do
  if ! wait "${bench_pids[$i]}"; then
    echo "== benchmark ${bench_names[$i]} failed:"
    cat "build/${bench_names[$i]}.smoke.log"
    bench_failed=1
  fi
done
[ "$bench_failed" = 0 ]
took[release]=$((SECONDS - phase_start))

# The AddressSanitizer build leaves out the benchmarks; its tests are all
# of the Release tests.
asan_predicted=$(predict_phase $asan_build_percent $asan_test_percent $asan_case_percent \
  "$(release_compile_share all)" "$(release_test_share '[a-z_]+')")
if fits asan "$asan_predicted"; then
  phase_start=$SECONDS
  current=asan
  echo "== build (AddressSanitizer + UBSan)"
  # -O1 with line tables keeps the sanitizer build quick and its reports
  # readable; compiling the sources in batches (a unity build) reads their
  # shared headers and instruments their shared inline code once per batch.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DTOLVANE_SANITIZE=ON -DTOLVANE_BUILD_BENCHMARKS=OFF -DTOLVANE_UNITY_BUILD=ON
  cmake --build build-asan
  echo "== tests (AddressSanitizer + UBSan)"
  share_test_costs build-asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1200
  took[asan]=$((SECONDS - phase_start))
fi

# The ThreadSanitizer phase builds only the library test programs, at -O1,
# and runs their cases. When the AddressSanitizer phase ran longer than
# predicted (a slower or busier machine than the factors assume), this
# prediction is stretched by the same ratio.
tsan_predicted=$(predict_phase $tsan_build_percent $tsan_test_percent $tsan_case_percent \
  "$(release_compile_share "${tsan_programs[@]}")" "$(release_test_share "${tsan_programs[@]}")")
if [ -n "${took[asan]:-}" ] && [ "${took[asan]}" -gt "$asan_predicted" ] && [ "$asan_predicted" -gt 0 ]; then
  tsan_predicted=$((tsan_predicted * took[asan] / asan_predicted))
fi
if fits tsan "$tsan_predicted"; then
  phase_start=$SECONDS
  current=tsan
  echo "== build (ThreadSanitizer, test programs)"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DTOLVANE_TSAN=ON -DTOLVANE_BUILD_BENCHMARKS=OFF -DTOLVANE_UNITY_BUILD=ON
  cmake --build build-tsan --target "${tsan_programs[@]}"
  echo "== tests (ThreadSanitizer)"
  share_test_costs build-tsan
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 1800 \
      -R "^($(IFS='|'; echo "${tsan_programs[*]}"))\\."
  took[tsan]=$((SECONDS - phase_start))
fi
echo "== all tests that ran passed"
