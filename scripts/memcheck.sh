#!/usr/bin/env bash
# The play-through under valgrind's memcheck: the normal build of the game
# on the null device and the simulated clock, played by a key script to its
# quit from the title menu.
#
#   scripts/memcheck.sh [KEYS]     (tests/e2e/every_battle.keys)
#
# The default script plays every scene: the intro pages, the setting screen,
# a battle of each character type and level with its conversation, one of
# them a whole fight with its continue prompt, retry and way back to the
# title, the test scene, and quit. (The tests run a shorter path,
# tests/e2e/fight_scenes.keys.) Fails on any memcheck error and on memory
# definitely lost; the suppression file tests/valgrind.supp names only
# system libraries' own leaks. The whole report is kept in
# build/default/memcheck/valgrind.log.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
keys="$(realpath "${1:-tests/e2e/every_battle.keys}")"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target wingfall datatree >/dev/null
exec tests/e2e/memcheck_run.sh build/default/src/wingfall build/default/data "$keys" \
  build/default/memcheck/valgrind.log
