#!/usr/bin/env bash
# scripts/setup.sh run by a user who is not root, on a machine without sudo
# and with packages missing: it must say what to run as root and fail,
# without trying to install anything.
set -euo pipefail
setup="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT

# The only commands on PATH: a non-root id, a dpkg-query that knows no
# package, and grep.
printf '#!/bin/sh\necho 1000\n' >"$stubs/id"
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
chmod +x "$stubs/id" "$stubs/dpkg-query"
ln -s "$(command -v grep)" "$stubs/grep"

status=0
output="$(PATH="$stubs" "$BASH" "$setup" 2>&1)" || status=$?
echo "$output"
if [ "$status" -eq 0 ]; then
  echo "FAIL: setup.sh succeeded without installing the missing packages"
  exit 1
fi
case "$output" in
  *"Run as root: apt-get update && apt-get install -y --no-install-recommends "*libsdl2-dev*) ;;
  *) echo "FAIL: setup.sh did not say what to run as root"; exit 1 ;;
esac
case "$output" in
  *"not found"*) echo "FAIL: setup.sh ran a command that is not there"; exit 1 ;;
esac
echo "PASS"
