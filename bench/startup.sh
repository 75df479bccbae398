#!/usr/bin/env bash
# Start-up time: from starting the program to its window being shown on a virtual X server,
# over several runs; prints each run and the median in milliseconds.
# Usage: bench/startup.sh [path/to/tarnwick] [runs]
set -euo pipefail

program=$(realpath "${1:-build/release/app/tarnwick}")
runs=${2:-15}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

unset QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec 3>"$work/display"
# Without a window manager the server resets when its last client leaves, and the next copy
# could not connect meanwhile: -noreset keeps it up between runs.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 2>/dev/null &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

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
