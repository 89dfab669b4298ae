#!/usr/bin/env bash
# Robustness checks beyond the test suites:
#   1. the four fuzz targets (fuzz preset: clang, libFuzzer, address and undefined-behaviour
#      sanitizers) replay their seed corpora, then fuzz for a bounded time each, as many at once
#      as there are jobs;
#   2. the whole suite of the default build, checked for host references that a scenario left held
#      or released twice, also where a test did not look at the host's faults;
#   3. the start-up under valgrind memcheck: the reference host loads the plug-in on hosts that
#      register directly and that emulate extensions, and the start-up and robustness scenarios
#      of the host tests run; no error, nothing definitely or indirectly lost (the records the
#      host keeps stay reachable).
#
# Environment: ZRK_FUZZ_SECONDS fuzzing time per target (default 60; 0 replays only),
# ZRK_JOBS build parallelism and fuzz targets at once (default: all cores), ZRK_VALGRIND=0 skips
# step 3.
# Needs: cmake, ninja, clang with libclang-rt-14-dev (libFuzzer), g++, libgtest-dev, valgrind.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
seconds=${ZRK_FUZZ_SECONDS:-60}
jobs=${ZRK_JOBS:-$(nproc)}
targets=(registration rewrite strings package)
# Inputs as large as the longest declarations the rewrite target is meant to see (64 KiB); the
# package target's up to 1 MiB, so that archives reach its inflating limits and images the bounds
# of their readers (names cut at 256 bytes, 16 kept, tables of thousands).
max_len=66000
max_len_for() { if [ "$1" = package ]; then echo 1048576; else echo "$max_len"; fi; }

step() { printf '\n--- robustness: %s (%(%H:%M:%S)T)\n' "$1" -1; }

step "fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bin=build/fuzz/fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

step "corpus replay"
for t in "${targets[@]}"; do
  count=$(find "fuzz/corpus/$t" -type f | wc -l)
  # -runs=0: every corpus input once, nothing new; the registration target checks every one of them
  # on the reference host, not only its sample.
  if ZRK_FUZZ_FULL_HOST=1 "$bin/fuzz_$t" -runs=0 -max_len="$(max_len_for "$t")" "fuzz/corpus/$t" >"$work/replay-$t.log" 2>&1; then
    echo "$t: $count inputs replayed"
  else
    echo "$t: replay FAILED"
    tail -40 "$work/replay-$t.log"
    failed=1
  fi
done

fuzz_one() {
  local t=$1 scheduling=() status=0
  mkdir -p "$work/corpus-$t" "$work/artifacts-$t"
  cp "fuzz/corpus/$t"/* "$work/corpus-$t/"
  # Registration inputs range from microseconds to a tenth of a second (arrays of 10000 members,
  # each with its lines): libFuzzer is told to spend its time on the inputs that cost less.
  if [ "$t" = registration ]; then scheduling=(-entropic_scale_per_exec_time=1); fi
  "$bin/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len_for "$t")" -rss_limit_mb=4096 -print_final_stats=1 \
      "${scheduling[@]}" -artifact_prefix="$work/artifacts-$t/" "$work/corpus-$t" >"$work/fuzz-$t.log" 2>&1 || status=$?
  echo "$status" >"$work/fuzz-$t.status"
}

if [ "$seconds" -gt 0 ]; then
  # Each target is single-threaded: as many at once as there are cores, so that two cores fuzz
  # every target for its full time in half the wall time.
  step "bounded fuzzing, ${seconds}s per target, up to $jobs at once"
  running=0
  for t in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
  done
  wait
  for t in "${targets[@]}"; do
    if [ "$(cat "$work/fuzz-$t.status" 2>/dev/null)" = 0 ]; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz-$t.log")
      echo "$t: ${runs:-?} executions in ${seconds}s, nothing found"
    else
      echo "$t: fuzzing FOUND a fault"
      grep -v -E '^#[0-9]+|^\s+NEW_FUNC' "$work/fuzz-$t.log" | tail -40
      for artifact in "$work/artifacts-$t"/*; do
        [ -f "$artifact" ] && echo "input (base64): $(base64 -w0 "$artifact")"
      done
      failed=1
    fi
  done
fi

# The default preset's build (the test workflow's); made here when it is missing.
step "reference discipline across the suite"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
# A host that ends a scenario unchecked prints its faults; no scenario of the whole suite may end
# with a library reference unreleased or released twice, whether or not its test looked.
if ctest --test-dir build/default -j "$jobs" -V >"$work/suite.log" 2>&1; then
  if grep -E 'simhost: fault: (leaked: |.* released twice)' "$work/suite.log" >"$work/reference-faults.log"; then
    echo "reference faults in the suite:"
    sort -u "$work/reference-faults.log" | head -40
    failed=1
  else
    echo "suite: $(grep -E 'tests passed' "$work/suite.log"), no reference left held or released twice"
  fi
else
  # Each failing test's whole output: with -j, ctest -V prefixes every line with the test's number.
  echo "suite FAILED"
  sed -n '/^The following tests FAILED:/,$p' "$work/suite.log" | grep -E '^(The following|\s+[0-9]+ - )'
  for number in $(sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*\([0-9][0-9]*\) - .*/\1/p' "$work/suite.log"); do
    echo "--- output of test $number"
    grep -E "^$number: " "$work/suite.log" | cut -d' ' -f2-
  done
  failed=1
fi

if [ "${ZRK_VALGRIND:-1}" != 0 ]; then
  step "valgrind memcheck of the start-up"
  memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
            --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect --quiet)
  # The image itself, not its debug information beside it (NSApplication.so.debug).
  plugin=$(find build/default -maxdepth 1 \( -name 'NSApplication.so' -o -name 'NSApplication.dylib' \) -type f | head -1)
  # Hosts that register extensions directly, that emulate them, and that cannot take the modules.
  hosts=("--host-version 2012.99" "--host-version 2023.03" "--host-version 3000"
         "--host-version 2023.03 --without PluginRegisterModule" "--host-version 2023.03 --debug")
  for host in "${hosts[@]}"; do
    # shellcheck disable=SC2086 # each entry is a list of options
    if "${memcheck[@]}" build/default/simhost/zrkhost list --plugin "$plugin" $host \
        >"$work/valgrind-list.log" 2>&1; then
      echo "zrkhost list $host: clean"
    else
      echo "zrkhost list $host: FAILED"
      tail -40 "$work/valgrind-list.log"
      failed=1
    fi
  done
  # Each scenario loads a fresh plug-in; all of them in one process under memcheck.
  if "${memcheck[@]}" build/default/tests/zrk_host_tests --gtest_filter='StartupTest.*:Robustness*' \
      >"$work/valgrind-tests.log" 2>&1; then
    echo "start-up and robustness host tests: clean, $(sed -n 's/^\[  PASSED  \] //p' "$work/valgrind-tests.log")"
  else
    echo "start-up and robustness host tests under memcheck: FAILED"
    tail -60 "$work/valgrind-tests.log"
    failed=1
  fi
fi

step "done"
exit $failed
