#!/usr/bin/env bash
# Sets up, builds (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test,
# then runs each fuzz target for a bounded time on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

bash scripts/setup.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Through ccache: a machine that has built before reuses its objects, in any clone's folder.
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Line tables only (-g1): the sanitizers' reports name files and lines; full debug
# information would triple the folder's size and the link time.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZK_SANITIZE=ON -DVZK_BENCH=OFF "${launcher[@]}" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build-test -j "$jobs"

# The main job's own build and the fuzz targets' build run at the lowest priority beside the
# tests, which mostly wait (for heartbeats, time-outs, peers): they take the idle cores.
side_builds() {
  source scripts/main_job.sh
  CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache main_job_build "${VZK_MAIN_JOB_CHECK_DIR:-build-main}"
  if [ "${VZK_SKIP_FUZZ:-0}" != "1" ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZK_FUZZ=ON -DVZK_BENCH=OFF \
      "${launcher[@]}" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    cmake --build build-fuzz -j "$jobs" --target vzk_fuzzers
  fi
}
side_started=$SECONDS
(
  renice -n 19 -p "$BASHPID" > /dev/null
  side_builds > build-test/side_builds.log 2>&1
  echo "side builds: $((SECONDS - side_started)) s" >> build-test/side_builds.log
) &
side=$!
# A process and all it started (a failed run leaves no build behind).
kill_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'kill_tree "$side"' EXIT

# A fresh build folder has no record of how long each test took, and CTest would start the
# tests that wait longest (for restarts, time-outs, peers) late, where they end the step last:
# seed the record with the longest tests of a recent run so that they start first.
if [ ! -s build-test/Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p build-test/Testing/Temporary
  cp scripts/test_costs.txt build-test/Testing/Temporary/CTestCostData.txt
fi
# Every test passes on its first run. Only a test labelled `timing` (it depends on timing
# between several processes on a loaded machine; the reason stands where it is registered)
# runs once more after a failure, and is named when it needed that.
run_tests() {
  if ! (cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600 "$@"); then
    failed=$(cut -d: -f2- build-test/Testing/Temporary/LastTestsFailed.log)
    timing=$(cd build-test && ctest -N -L '^timing$' | sed -n 's/^ *Test *#[0-9]*: //p')
    untimed=$(grep -vxF -f <(printf '%s\n' "$timing") <<<"$failed" || true)
    if [ -n "$untimed" ]; then
      echo "failed on the first run:" $untimed
      exit 1
    fi
    (cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600 --rerun-failed)
    echo "passed on the second run:" $failed
  fi
}
started=$SECONDS
# The tests labelled `serial` load every processor or measure the host: they wait until the
# builds beside the others are done.
run_tests -LE '^serial$'
if ! wait "$side"; then
  tail -n 80 build-test/side_builds.log
  echo "the main job's or the fuzz targets' build FAILED"
  exit 1
fi
tail -n 1 build-test/side_builds.log
run_tests -L '^serial$'
echo "tests: $((SECONDS - started)) s"

# Each test program once whole, its cases shuffled (one seed for both parts), so that a
# case that depends on another one's leftovers shows. The programs that must run alone go
# first; the others mostly wait (for heartbeats, time-outs, peers), so they run beside the
# main-job check and the fuzz step, and their outcome is taken at the end.
export VZK_TEST_SEED=${VZK_TEST_SEED:-$((RANDOM % 99999 + 1))}
whole_started=$SECONDS
python3 scripts/whole_programs.py build-test "$jobs" serial
python3 scripts/whole_programs.py build-test "$jobs" side-by-side > build-test/whole_programs.log 2>&1 &
whole=$!
whole_outcome() {
  local rc=0
  wait "$whole" || rc=$?
  cat build-test/whole_programs.log
  echo "whole programs: $((SECONDS - whole_started)) s"
  return $rc
}
trap 'kill "$whole" 2>/dev/null || true' EXIT

# The main job as a newcomer runs it (scripts/run.sh): its own build (done above, so only
# checked here), started, logged in to and stopped with Ctrl-C.
bash scripts/check_main_job.sh

if [ "${VZK_SKIP_FUZZ:-0}" != "1" ]; then
  secs=${VZK_FUZZ_SECONDS:-15}
  # Each target runs on its own core for the same bounded time; they run side by side.
  run_one() {
    f=$1
    name=$(basename "$f")
    corpus=$(find "$top" -path "$top/build*" -prune -o -type d -path "*/fuzz/corpus/$name" -print | head -n 1)
    work=$(mktemp -d)
    [ -n "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "fuzz: $name for ${secs}s"
    if ! "$f" -max_total_time="$secs" -print_final_stats=0 "$work" > "build-fuzz/$name.log" 2>&1; then
      tail -n 60 "build-fuzz/$name.log"
      rm -rf "$work"
      return 1
    fi
    rm -rf "$work"
  }
  export -f run_one
  export top secs
  ls build-fuzz/fuzz/*_fuzz | xargs -r -n 1 -P "$jobs" bash -c 'run_one "$1"' _
fi

trap - EXIT
whole_outcome
