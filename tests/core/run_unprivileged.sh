#!/usr/bin/env bash
# Runs a test program as an ordinary user, so that the checks of rights that root bypasses
# are really made. As root it drops to "nobody" through a world-readable copy of the program
# (the build folder may be closed to others); otherwise it runs the program as it is.
set -euo pipefail
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then exec "$program" "$@"; fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$program" "$copy/"
chmod 755 "$copy" "$copy/$(basename "$program")"
# The times of a timed run go to a folder that this user may not write.
env -u GTEST_OUTPUT setpriv --reuid=65534 --regid=65534 --clear-groups "$copy/$(basename "$program")" "$@"
