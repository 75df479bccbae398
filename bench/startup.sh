#!/usr/bin/env bash
# Start-up time: from starting the program to its window being shown on a virtual X server,
# over several runs; prints each run and the median in milliseconds.
# Usage: bench/startup.sh [path/to/tarnwick] [runs]
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../tests/session.sh"

program=$(realpath "${1:-build/release/app/tarnwick}")
runs=${2:-15}
isolate_session
# No window manager: only the program's own time to its window counts.
start_x_session bare

times=()
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  app=$!
  # xwininfo is cheap enough to poll: one round trip to the server per look.
  until xwininfo -root -children 2>/dev/null | grep -q '"Tarnwick"' &&
    [ -n "$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null)" ]; do
    kill -0 "$app" 2>/dev/null || { echo "the program ended early" >&2; exit 1; }
  done
  end=$(date +%s%N)
  kill "$app"
  wait "$app" 2>/dev/null || true
  ms=$(((end - start) / 1000000))
  times+=("$ms")
  echo "run $run: $ms ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}')
echo "median start-up to window shown: $median ms over $runs runs"
