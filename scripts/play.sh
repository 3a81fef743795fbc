#!/usr/bin/env bash
# Sets up, builds and starts the game in the data tree the build makes
# (build/default/data), or in the tree named as the first argument. The
# WINGFALL_ switches of the README pass through the environment.
set -euo pipefail
data="${1:-}"
[ -n "$data" ] && data="$(cd "$data" && pwd)"
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target wingfall datatree

cd "${data:-$top/build/default/data}"
exec "$top/build/default/src/wingfall"
