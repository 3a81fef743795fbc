#!/usr/bin/env bash
# The play-through under valgrind's memcheck: the normal build of the game
# on the null device and the simulated clock, played by generated keys
# through every scene (the title, the setting screen, the test scene and
# battles with their conversations, fights and continue prompts).
#
#   scripts/memcheck.sh [FRAMES] [SEED]     (12000 frames, seed 1)
#
# Fails on any memcheck error and on memory definitely lost; the suppression
# file tests/valgrind.supp names only system libraries' own leaks. The whole
# report is kept in build/default/memcheck/valgrind.log.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
frames="${1:-12000}"
seed="${2:-1}"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target wingfall wingfall_soak datatree >/dev/null

out="$top/build/default/memcheck"
mkdir -p "$out"
build/default/tests/e2e/wingfall_soak --keys "$frames" --seed "$seed" >"$out/play.keys"
cd build/default/data
set +e
WINGFALL_ANSWER=window WINGFALL_DEVICE=null WINGFALL_SIM_CLOCK=100000 WINGFALL_AUDIO=none \
WINGFALL_END_FRAME="$frames" WINGFALL_KEYS="$out/play.keys" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --suppressions="$top/tests/valgrind.supp" --num-callers=30 \
  --log-file="$out/valgrind.log" "$top/build/default/src/wingfall" 2>"$out/stderr.txt"
rc=$?
set -e
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:" "$out/valgrind.log" | sed 's/^==[0-9]*== *//'
if [ "$rc" -ne 0 ]; then
  echo "memcheck: the run ended with $rc; see $out/valgrind.log" >&2
  exit 1
fi
