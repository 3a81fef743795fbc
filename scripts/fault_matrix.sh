#!/usr/bin/env bash
# The whole data-fault matrix in the sanitizer build: every file of the data
# tree removed, halved and replaced by noise in turn, the game run on each
# damaged tree through every scene (tests/e2e/fault_matrix_test.cpp). The
# sanitizer build's ctest runs one file of each kind; this runs them all.
#
#   scripts/fault_matrix.sh [PRESET]     (asan, or default)
#
# WINGFALL_MATRIX_JOBS=N runs N processes side by side (6 by default). The
# log of each is kept in build/<preset>/fault_matrix/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
preset="${1:-asan}"
jobs="${WINGFALL_MATRIX_JOBS:-6}"

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target wingfall datatree e2e_fault_matrix >/dev/null

exe="$top/build/$preset/tests/e2e/e2e_fault_matrix"
out="$top/build/$preset/fault_matrix"
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export WINGFALL_MATRIX=all WINGFALL_MATRIX_BASELINE="$out/baseline"

"$exe" --gtest_filter='Whole/DataFaultBaseline.*' >"$out/baseline.log" 2>&1 || {
  echo "fault matrix: the runs on the whole tree failed; see $out/baseline.log" >&2
  exit 1
}
pids=()
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" "$exe" --gtest_filter='Tree/DataFaults.*' \
    >"$out/shard_$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

logs=("$out"/shard_*.log)
passed="$(cat "${logs[@]}" | grep -c '^\[       OK \] Tree/' || true)"
bad="$(cat "${logs[@]}" | grep '^\[  FAILED  \] Tree/.* ms)$' || true)"
nbad="$(printf '%s' "$bad" | grep -c . || true)"
echo "fault matrix ($preset): $passed of $((passed + nbad)) cases passed"
[ -n "$bad" ] && printf '%s\n' "$bad"
[ "$failed" -eq 0 ] && [ "$nbad" -eq 0 ]
