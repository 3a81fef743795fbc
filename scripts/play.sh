#!/usr/bin/env bash
# Sets up, builds and starts the game in its data directory. Extra
# arguments are ignored by the game; the WINGFALL_ switches of the README
# pass through the environment.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target wingfall

data="$top/build/data"
mkdir -p "$data"
cd "$data"
exec "$top/build/default/src/wingfall"
