#!/usr/bin/env bash
# Builds the whole project and the libFuzzer targets of fuzz/ in a clang
# tree with AddressSanitizer and UndefinedBehaviorSanitizer, runs the targets
# side by side, each for a bounded time on a fresh copy of its seed corpus,
# and prints how many inputs each ran. Fails when any target reports a crash, a sanitizer finding, a timeout
# or a fault of its own.
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET (60)] [BUILD_DIR (build-fuzz)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=${2:-$root/build-fuzz}
jobs=${QUARNEL_FUZZ_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUARNEL_BUILD_FUZZ=ON -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
# The whole project, not only what the targets link: the fuzzing tree is the
# one tree built with clang, so it keeps all of the code building with it.
cmake --build "$dir" -j "$jobs"
cmake --build "$dir" --target quarnel_fuzzers -j "$jobs"

# The targets run side by side, each on its own corpus, log and artifacts, so
# fuzzing costs the time of one target rather than of all of them in turn.
names=()
pids=()
# On an early exit, stop the targets still running (jobs -p lists only those,
# never a finished target's number that another process may have taken).
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
while read -r name seeds; do
  [ -n "$name" ] || continue
  corpus=$dir/fuzz/corpus/$name
  artifacts=$dir/fuzz/artifacts
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artifacts"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$corpus" "$seeds" >"$dir/fuzz/$name.log" 2>&1 &
  names+=("$name")
  pids+=("$!")
done <"$dir/fuzz/targets.txt"

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  corpus=$dir/fuzz/corpus/$name
  artifacts=$dir/fuzz/artifacts
  log=$dir/fuzz/$name.log
  rc=0
  wait "${pids[$i]}" || rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  if [ $rc -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|libFuzzer)|runtime error:|fuzz fault:' "$log"; then
    echo "fuzz: $name FAILED after ${runs:-?} runs (exit $rc); see $log and $artifacts"
    grep -E 'ERROR:|runtime error:|fuzz fault:|SUMMARY' "$log" | head -5
    failed=1
  else
    echo "fuzz: $name ran ${runs:-?} inputs in ${seconds} s, corpus $(ls "$corpus" | wc -l) files"
  fi
done
pids=()
exit $failed
