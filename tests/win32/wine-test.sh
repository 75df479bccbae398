#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. Under qemu-i386 the emulator itself now
# and then dies of a signal in the middle of a run ("qemu: uncaught target signal"); such a
# run is made once more, and the log says so. A failure the tests report still fails them:
# CTest reads the lines of both runs.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q '^qemu: uncaught target signal' "$log"; then
  echo "NOTE: the emulator crashed this run (above); running it once more"
  wine "$@"
  status=$?
fi
exit "$status"
