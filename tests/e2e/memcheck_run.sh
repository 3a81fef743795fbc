#!/usr/bin/env bash
# One run of the game under valgrind's memcheck, on the null device and the
# simulated clock, played by a key script (to its quit, or to frame 6000):
#
#   memcheck_run.sh PROGRAM TREE KEYS LOG
#
# Prints the summary; fails on any memcheck error and on memory definitely
# lost. tests/valgrind.supp names only system libraries' own leaks.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$(realpath "$1")"
keys="$(realpath "$3")"
log="$(realpath -m "$4")"
mkdir -p "$(dirname "$log")"
cd "$2"
set +e
WINGFALL_ANSWER=window WINGFALL_DEVICE=null WINGFALL_SIM_CLOCK=100000 WINGFALL_AUDIO=none \
WINGFALL_END_FRAME=6000 WINGFALL_KEYS="$keys" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --suppressions="$here/../valgrind.supp" --num-callers=30 \
  --log-file="$log" "$exe" 2>"${log%.log}.stderr.txt"
rc=$?
set -e
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:" "$log" |
  sed 's/^==[0-9]*== *//'
if [ "$rc" -ne 0 ]; then
  echo "memcheck: the run ended with $rc; see $log" >&2
  exit 1
fi
