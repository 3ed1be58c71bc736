#!/bin/bash
# Builds the fuzz preset and runs libFuzzer targets from their seed corpora.
#   scripts/fuzz.sh [seconds] [target...]
# seconds: how long each target runs (default 20); targets: names such as plist_value (default: all).
# FUZZ_JOBS targets run at a time (default: half the cores, at most 4); CMAKE_BUILD_PARALLEL_LEVEL limits the
# build. Inputs found to widen coverage go to build/fuzz/corpus/<target>/ (kept between runs; the committed
# seeds are never written); a crashing input goes to build/fuzz/findings/<target>/. Ends with one line
# "N passed, N failed"; a target fails when it crashes, breaks a stated promise, runs out of memory or hangs.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-20}
shift || true
cores=$(nproc)
default_jobs=$((cores / 2 > 4 ? 4 : cores / 2))
jobs=${FUZZ_JOBS:-$((default_jobs < 1 ? 1 : default_jobs))}

echo "=== fuzz: configure and build"
if ! cmake --preset fuzz >/dev/null || ! cmake --build --preset fuzz; then
  echo "=== fuzz: build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

bin="$root/build/fuzz/fuzz"
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for program in "$bin"/fuzz_*; do
    targets+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi

run_target() {
  local name=$1
  local program="$bin/fuzz_$name"
  local seeds="$root/tests/fuzz/corpus/$name"
  local work="$root/build/fuzz/corpus/$name"
  local findings="$root/build/fuzz/findings/$name"
  local log="$root/build/fuzz/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "$name: FAILED (no program or no seed corpus)"
    return 1
  fi
  local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$findings/")
  [ -f "$root/tests/fuzz/$name.dict" ] && options+=(-dict="$root/tests/fuzz/$name.dict")
  "$program" "${options[@]}" "$work" "$seeds" >"$log" 2>&1
  local rc=$?
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "$name: ok, ${runs:-0} runs in ${seconds} s, $cov"
    return 0
  fi
  echo "$name: FAILED (exit $rc) after ${runs:-?} runs; input in $findings/, log $log"
  grep -E '^(==[0-9]+==ERROR|SUMMARY|.*: expected )' "$log" | head -n 5 | sed 's/^/    /'
  return 1
}

# Qt is built without frame pointers: the fast unwinder's stacks through it are junk that fills ASan's stack
# depot until a long run crawls. Replay a finding with ASAN_OPTIONS set for full allocation stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
export -f run_target
export bin root seconds
results=$(mktemp)
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {} | tee "$results"
passed=$(grep -c ': ok,' "$results")
failed=$(grep -c ': FAILED' "$results")
rm -f "$results"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
