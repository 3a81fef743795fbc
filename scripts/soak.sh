#!/usr/bin/env bash
# The long soak run: the sanitizer build of the game played by generated
# random keys through every scene on the null device and the simulated
# clock, its state digest and memory sampled every 1,000 frames.
#
#   scripts/soak.sh [FRAMES] [SEED]      (500000 frames, seed 1)
#
# The samples go to build/asan/soak/samples.txt; the summary (frames, the
# memory at frame 1,000 and at the end) to standard output. Fails when the
# run does (see tests/e2e/soak.cpp).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
frames="${1:-500000}"
seed="${2:-1}"

scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)" --target wingfall wingfall_soak datatree >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec build/asan/tests/e2e/wingfall_soak --exe build/asan/src/wingfall --data build/asan/data \
  --frames "$frames" --seed "$seed" --out build/asan/soak
