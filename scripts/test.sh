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

# Through ccache: a machine that has built before reuses its objects.
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Line tables only (-g1): the sanitizers' reports name files and lines; full debug
# information would triple the folder's size and the link time.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZK_SANITIZE=ON -DVZK_BENCH=OFF "${launcher[@]}" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
cmake --build build-test -j "$jobs"
# Every test passes on its first run. Only a test labelled `timing` (it depends on timing
# between several processes on a loaded machine; the reason stands where it is registered)
# runs once more after a failure, and is named when it needed that.
started=$SECONDS
if ! (cd build-test && ctest --output-on-failure -j "$jobs" --timeout 600); then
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

# The main job as a newcomer runs it (scripts/run.sh): its own build, started, logged in to
# and stopped with Ctrl-C.
bash scripts/check_main_job.sh

if [ "${VZK_SKIP_FUZZ:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVZK_FUZZ=ON -DVZK_BENCH=OFF \
    "${launcher[@]}" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  cmake --build build-fuzz -j "$jobs" --target vzk_fuzzers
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
