#!/bin/bash
# Builds and runs every test, stage by stage: debug (all labels; the benchmarks in their smoke form), package (the
# release build's Debian package, made as a packager makes it, and its checks), asan (unit, UI and X-side tests
# under AddressSanitizer and UBSan), tsan (the concurrency and X-side tests under ThreadSanitizer) and fuzz (each
# libFuzzer target for 20 s from its seed corpus; a target that crashes counts as one failed test). Ends with the
# tests that failed and those that passed only on their second run, then one line "N passed, N failed" over all
# stages.
#   scripts/test.sh [--desktop-packages] [--allow-removals]
# First installs the missing packages of scripts/packages/run.txt and test.txt, and never removes one: where
# installing them would remove an installed package, it names it and stops before apt changes anything.
# --allow-removals lets apt remove those (in a container or on a test machine).
# --desktop-packages also installs common desktop programs (scripts/packages/desktop.txt), so the tests also run
# among the libraries a developer's desktop has; CI (CI=true) always does.
set -uo pipefail
cd "$(dirname "$0")/.."
lists=(run test)
deps_options=()
for argument in "$@"; do
  case "$argument" in
    --desktop-packages) lists+=(desktop) ;;
    --allow-removals) deps_options+=(--allow-removals) ;;
    *) echo "usage: $0 [--desktop-packages] [--allow-removals]" >&2; exit 2 ;;
  esac
done
[ "${CI:-}" = true ] && [[ ! " ${lists[*]} " =~ " desktop " ]] && lists+=(desktop)
./scripts/deps.sh "${deps_options[@]}" "${lists[@]}"
case $? in
  0) ;;
  3)
    echo "The test command removes no package unless asked to: run the tests in a container or on a test machine," >&2
    echo "or let apt remove those packages with $0 --allow-removals" >&2
    exit 1
    ;;
  *) exit 1 ;;
esac

jobs=$(nproc)
passed=0
failed=0
status=0
# "preset: test name" lines for the closing summary.
retried=()
failures=()

run_preset() {
  local preset=$1
  local started=$SECONDS
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
    echo "=== $preset: build failed"
    failures+=("$preset: the build")
    failed=$((failed + 1))
    status=1
    return
  fi
  echo "=== $preset: test"
  local log
  log=$(mktemp)
  # A case that fails is run once more before it counts: a few X tests still lose a race with the window manager
  # when every core is busy, and one such loss should not hide the rest of the run. The log keeps the failure.
  ctest --preset "$preset" -j "$jobs" --no-tests=error --repeat until-pass:2 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local total fails
  total=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  fails=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -n 1)
  if [ -z "$total" ]; then
    # ctest printed no summary: nothing ran, or it failed before testing.
    rm -f "$log"
    failures+=("$preset: no test ran")
    failed=$((failed + 1))
    status=1
    return
  fi
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  if [ "$rc" -ne 0 ] || [ "$fails" -ne 0 ] || [ "$total" -eq 0 ]; then
    status=1
  fi
  local line
  while IFS= read -r line; do
    case "$line" in
      "retried "*) retried+=("$preset: ${line#retried }") ;;
      "failed "*) failures+=("$preset: ${line#failed }") ;;
    esac
  done < <(./scripts/ctest-results.sh "$log")
  rm -f "$log"
  echo "=== $preset: $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
}

for preset in debug package asan tsan; do
  run_preset "$preset"
done

echo "=== fuzz"
fuzz_started=$SECONDS
log=$(mktemp)
./scripts/fuzz.sh 20 2>&1 | tee "$log"
fuzz_rc=${PIPESTATUS[0]}
fuzz_line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
while IFS= read -r target; do
  failures+=("fuzz: $target")
done < <(sed -n 's/^\([a-z0-9_]*\): FAILED.*/\1/p' "$log")
grep -q '^=== fuzz: build failed' "$log" && failures+=("fuzz: the build")
rm -f "$log"
if [ -n "$fuzz_line" ]; then
  passed=$((passed + $(echo "$fuzz_line" | cut -d' ' -f1)))
  failed=$((failed + $(echo "$fuzz_line" | cut -d' ' -f3)))
else
  failures+=("fuzz: no result")
  failed=$((failed + 1))
fi
[ "$fuzz_rc" -eq 0 ] || status=1
echo "=== fuzz: $(((SECONDS - fuzz_started) / 60)) min $(((SECONDS - fuzz_started) % 60)) s"

[ $((passed + failed)) -gt 0 ] || status=1
echo "=== summary"
if [ ${#failures[@]} -gt 0 ]; then
  echo "Failed (${#failures[@]}):"
  printf '  %s\n' "${failures[@]}"
fi
# A case that passes only when run again may hide a fault that strikes half the time: each is named.
if [ ${#retried[@]} -gt 0 ]; then
  echo "Passed only on the second run (${#retried[@]}):"
  printf '  %s\n' "${retried[@]}"
else
  echo "No test needed a second run."
fi
echo "$passed passed, $failed failed"
exit $status
