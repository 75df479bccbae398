#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. Under qemu-i386 the emulator itself now
# and then dies of a signal in the middle of a run ("qemu: uncaught target signal"), at a
# different test each time; such a run is made again, at most three runs in all, and the log
# says so. A failure the tests report still fails them: CTest reads the lines of every run.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for run in 1 2 3; do
  wine "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  [ "$status" -ne 0 ] && grep -q '^qemu: uncaught target signal' "$log" || break
  [ "$run" -lt 3 ] && echo "NOTE: the emulator crashed run $run (above); running it again"
done
exit "$status"
