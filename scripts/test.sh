#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then (unless
# WINGFALL_SKIP_ASAN=1) the sanitizer build, then (unless
# WINGFALL_SKIP_FUZZ=1) every fuzz target for WINGFALL_FUZZ_SECONDS (30)
# seconds, all at once; a finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default

if [ "${WINGFALL_SKIP_ASAN:-0}" != "1" ]; then
  cmake --preset asan
  cmake --build --preset asan -j "$jobs"
  ctest --preset asan
fi

if [ "${WINGFALL_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh "${WINGFALL_FUZZ_SECONDS:-30}"
fi
