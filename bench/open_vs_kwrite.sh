#!/usr/bin/env bash
# Opening a file through the real window, Tarnwick against KWrite, on one virtual X server
# with a window manager. Prints each run, then a table of medians: seconds to open, the
# ratio, and the peak memory that the open adds.
# Usage: bench/open_vs_kwrite.sh [path/to/tarnwick] [runs] [runs at 100 MB]
#
# Method. A program counts as idle once its threads (every live one, from
# /proc/PID/task/*/schedstat, in nanoseconds) have used at most 20 % of one core in every
# look, one look each 10 ms, for 200 ms on end; its time ends at the last busy look, so the
# quiet wait is not counted. A caret blink stays under that bar (CPU time moves in steps of
# one clock tick, 4 ms on some kernels); a wait longer than the caret's half period (500 ms)
# would never end, and a timer firing within 200 ms of the end of a load is counted.
# - Tarnwick: started in the files' folder and left to go idle; "..." opens its open dialog,
#   the file's full path is typed into the name field, and once the dialog is idle Return is
#   sent; the clock starts when xdotool has sent it and stops when the program is idle again. Its peak
#   (VmHWM) is read with the idle window before "..." and after the open.
# - KWrite: "kwrite FILE" and "kwrite" alone, each timed from its start to its window
#   mapped and the program idle; its figure is the median with the file less the median
#   without, so its own start-up (about a second) is not counted. The same for its peak.
# Tarnwick runs as a copy named tarnwick-bench, so that its single-copy guard neither stops
# nor is stopped by a copy named tarnwick that tests may start meanwhile; no other
# tarnwick-bench may run. Each program is closed between runs; a warm-up run of each comes
# first and is not counted. The files are 40-byte lines (CR LF, and one of LF only), made
# in a temporary folder, so both programs read them from the page cache.
# BENCH_QUIET_MS sets the quiet wait (200 by default), to check that a longer one changes
# nothing; BENCH_TRACE=FILE appends each look (pid, µs, CPU ns) to FILE, to check the method.
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../tests/session.sh"

tarnwick=$(realpath "${1:-build/release/app/tarnwick}")
runs=${2:-5}
big_runs=${3:-$runs}
kwrite=${KWRITE:-kwrite}
quiet_us=$((${BENCH_QUIET_MS:-200} * 1000))
command -v "$kwrite" >/dev/null || { echo "KWrite is missing: apt install kwrite" >&2; exit 1; }
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

app=
on_exit+=('[ -z "$app" ] || kill "$app"')

# A copy of this name already running would make ours end silently.
name="tarnwick-bench"
for exe in /proc/[0-9]*/exe; do
  target=$(readlink "$exe" 2>/dev/null) || continue
  [ "${target##*/}" = "$name" ] && fail "a $name already runs (${exe%/exe}); close it first"
done
mkdir "$work/bin"
cp "$tarnwick" "$work/bin/$name"
tarnwick=$work/bin/$name

isolate_session
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -m 700 "$HOME"
start_x_session
echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"

# The files: name, bytes, line end.
files=$work/files
mkdir "$files"
sizes=(1mb-crlf 10mb-crlf 100mb-crlf 100mb-lf)
declare -A bytes=([1mb-crlf]=1000000 [10mb-crlf]=10000000 [100mb-crlf]=100000000 [100mb-lf]=100000000)
declare -A label=([1mb-crlf]="1 MB CR LF" [10mb-crlf]="10 MB CR LF" [100mb-crlf]="100 MB CR LF"
  [100mb-lf]="100 MB LF")
declare -A goal=([1mb-crlf]=0.50 [10mb-crlf]=0.25 [100mb-crlf]=0.25 [100mb-lf]=0.25)
for size in "${sizes[@]}"; do
  case $size in
  *-crlf) end='\r\n' width=24 ;;
  *) end='\n' width=25 ;;
  esac
  awk -v lines=$((bytes[$size] / 40)) -v end="$end" -v width=$width 'BEGIN {
    alpha = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for (i = 0; i < lines; i++) printf "key%08d = %s" end, i, substr(alpha, i % 26 + 1, width)
  }' >"$files/$size.cfg"
  [ "$(stat -c %s "$files/$size.cfg")" -eq "${bytes[$size]}" ] || fail "$size.cfg has the wrong size"
done

# Sleeping without a child process: a read with a time limit on a pipe nobody writes to.
mkfifo "$work/tick"
exec {tick}<>"$work/tick"

# Sets cpu_ns to the CPU time used by the live threads of process $1.
read_cpu() {
  local total=0 ns rest f
  for f in /proc/"$1"/task/*/schedstat; do
    { read -r ns rest <"$f"; } 2>/dev/null && total=$((total + ns))
  done
  cpu_ns=$total
}

# Waits until process $1 is idle (and, when $2 is 1, has a visible window); sets idle_at to
# the microsecond of its last busy look and idle_cpu to its CPU time then (ns). Fails after $3 seconds or when the process ends.
wait_idle() {
  local pid=$1 need_window=$2 limit=$(($3 * 1000000))
  local start now prev prev_t last_busy busy_cpu mapped=0 looks=0 _
  start=${EPOCHREALTIME/./}
  read_cpu "$pid"
  prev=$cpu_ns prev_t=$start last_busy=$start busy_cpu=$cpu_ns
  while :; do
    read -r -t 0.01 -u "$tick" _ || true
    kill -0 "$pid" 2>/dev/null || return 1
    now=${EPOCHREALTIME/./}
    read_cpu "$pid"
    # Busy: more than a fifth of one core since the last look (ns against µs).
    if (((cpu_ns - prev) * 5 > (now - prev_t) * 1000)); then last_busy=$now busy_cpu=$cpu_ns; fi
    prev=$cpu_ns prev_t=$now
    [ -z "${BENCH_TRACE:-}" ] || echo "$pid $now $cpu_ns" >>"$BENCH_TRACE"
    if ((need_window && !mapped && looks++ % 5 == 0)) &&
      [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; then
      mapped=1
    fi
    if (((mapped || !need_window) && now - last_busy >= quiet_us)); then
      idle_at=$last_busy idle_cpu=$busy_cpu
      return 0
    fi
    ((now - start < limit)) || return 2
  done
}

# Prints the peak resident size of process $1 in kB.
peak_kb() {
  local key value _
  while read -r key value _; do
    [ "$key" = VmHWM: ] && echo "$value" && return 0
  done <"/proc/$1/status"
  return 1
}

close_app() {
  kill "$app" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}

# Prints the ids of the visible windows of the program running now.
windows_of_app() { xdotool search --onlyvisible --pid "$app" 2>/dev/null || true; }

# Sets seconds, cpu_seconds and peak_above for one open of file $1 in Tarnwick.
open_in_tarnwick() {
  local path=$1 window dialog before after t0 cpu0 id
  (cd "$files" && exec "$tarnwick" >>"$work/tarnwick.log" 2>&1) &
  app=$!
  wait_idle "$app" 1 30 || fail "Tarnwick did not show its window (another copy running?)"
  window=$(windows_of_app | head -n 1)
  before=$(peak_kb "$app")
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # The focus starts on "...".
  xdotool key Return
  for _ in $(seq 200); do
    dialog=
    for id in $(windows_of_app); do [ "$id" != "$window" ] && dialog=$id; done
    [ -n "$dialog" ] && break
    sleep 0.05
  done
  [ -n "$dialog" ] || fail "no open dialog appeared"
  wait_idle "$app" 0 30 || fail "the open dialog did not settle"
  xdotool type --delay 5 "$path"
  wait_idle "$app" 0 30 || fail "the open dialog did not settle after typing"
  read_cpu "$app"
  cpu0=$cpu_ns
  # xdotool takes 30 to 40 ms to start here: the clock starts when it ends, which is within
  # a millisecond or so of the key press with no delay before the release.
  xdotool key --delay 0 Return
  t0=${EPOCHREALTIME/./}
  [ -z "${BENCH_TRACE:-}" ] || echo "$app $t0 $cpu0 Return" >>"$BENCH_TRACE"
  wait_idle "$app" 0 600 || fail "Tarnwick did not go idle after the open"
  seconds=$(awk -v us=$((idle_at - t0)) 'BEGIN { printf "%.3f", us / 1e6 }')
  cpu_seconds=$(awk -v ns=$((idle_cpu - cpu0)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  after=$(peak_kb "$app")
  peak_above=$(((after - before) / 1024))
  # Only the main window is left: the dialog closed and no error box came up.
  [ "$(windows_of_app | wc -l)" -eq 1 ] || fail "Tarnwick shows more than its window after opening $path"
  (((after - before) * 1024 * 4 > $(stat -c %s "$path"))) ||
    fail "Tarnwick's memory grew by only $peak_above MB: was $path loaded?"
  close_app
}

# Sets seconds, cpu_seconds and peak for KWrite started with the arguments given, to its idle window.
start_kwrite() {
  local t0
  t0=${EPOCHREALTIME/./}
  "$kwrite" "$@" >>"$work/kwrite.log" 2>&1 &
  app=$!
  wait_idle "$app" 1 600 || fail "KWrite did not show an idle window (kwrite $*)"
  seconds=$(awk -v us=$((idle_at - t0)) 'BEGIN { printf "%.3f", us / 1e6 }')
  cpu_seconds=$(awk -v ns="$idle_cpu" 'BEGIN { printf "%.3f", ns / 1e9 }')
  peak=$(($(peak_kb "$app") / 1024))
  if [ $# -gt 0 ]; then
    xdotool getwindowname "$(windows_of_app | head -n 1)" | grep -q "${1##*/}" ||
      fail "KWrite's title does not name ${1##*/}"
  fi
  close_app
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Warm-up, not counted: the first start of each program fills caches and writes settings.
open_in_tarnwick "$files/1mb-crlf.cfg"
start_kwrite "$files/1mb-crlf.cfg"

declare -A result
for size in "${sizes[@]}"; do
  n=$runs
  [[ $size == 100mb-* ]] && n=$big_runs
  ours=() ours_mem=() kw_file=() kw_empty=() kw_file_mem=() kw_empty_mem=()
  ours_cpu=() kw_file_cpu=() kw_empty_cpu=()
  for run in $(seq "$n"); do
    open_in_tarnwick "$files/$size.cfg"
    ours+=("$seconds") ours_mem+=("$peak_above") ours_cpu+=("$cpu_seconds")
    start_kwrite
    kw_empty+=("$seconds") kw_empty_mem+=("$peak") kw_empty_cpu+=("$cpu_seconds")
    start_kwrite "$files/$size.cfg"
    kw_file+=("$seconds") kw_file_mem+=("$peak") kw_file_cpu+=("$cpu_seconds")
    echo "${label[$size]}, run $run: Tarnwick ${ours[-1]} s (CPU ${ours_cpu[-1]} s, +${ours_mem[-1]} MB)," \
      "KWrite ${kw_file[-1]} s with the file, ${kw_empty[-1]} s without" \
      "(CPU ${kw_file_cpu[-1]} s, ${kw_empty_cpu[-1]} s; peak ${kw_file_mem[-1]} MB, ${kw_empty_mem[-1]} MB)"
  done
  result[$size]="$(median "${ours[@]}") $(median "${kw_file[@]}") $(median "${kw_empty[@]}")"
  result[$size]+=" $(median "${ours_mem[@]}") $(median "${kw_file_mem[@]}") $(median "${kw_empty_mem[@]}") $n"
  result[$size]+=" $(median "${ours_cpu[@]}") $(median "${kw_file_cpu[@]}") $(median "${kw_empty_cpu[@]}")"
done

echo
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%-13s %4s %10s %8s %8s %8s %6s %6s %13s %13s\n' size runs "Tarnwick s" "KWrite s" \
  "(with" "without)" ratio goal "Tarnwick +MB" "KWrite +MB"
for size in "${sizes[@]}"; do
  read -r ours kw_file kw_empty ours_mem kw_file_mem kw_empty_mem n ours_cpu kw_file_cpu kw_empty_cpu \
    <<<"${result[$size]}"
  awk -v l="${label[$size]}" -v n="$n" -v t="$ours" -v f="$kw_file" -v e="$kw_empty" \
    -v g="${goal[$size]}" -v m="$ours_mem" -v km="$((kw_file_mem - kw_empty_mem))" \
    -v b="${bytes[$size]}" 'BEGIN {
      k = f - e
      printf "%-13s %4d %10.3f %8.3f %8.3f %8.3f %6s %6s %6d (%4.2fx) %6d (%4.2fx)\n", l, n, t, k, f, e,
        (k > 0 ? sprintf("%.2f", t / k) : "-"), "<=" g, m, m * 1048576 / b, km, km * 1048576 / b
    }'
done
echo "KWrite s: its median with the file less its median without; ratio: Tarnwick s / KWrite s."
echo "+MB: median peak (VmHWM) above the idle window, and as a multiple of the file's size."
# CPU time to idle says the same with less of the noise that other work on the machine adds.
echo
printf '%-13s %14s %12s %8s %8s %6s\n' size "Tarnwick CPU s" "KWrite CPU s" "(with" "without)" ratio
for size in "${sizes[@]}"; do
  read -r _ _ _ _ _ _ _ ours_cpu kw_file_cpu kw_empty_cpu <<<"${result[$size]}"
  awk -v l="${label[$size]}" -v t="$ours_cpu" -v f="$kw_file_cpu" -v e="$kw_empty_cpu" 'BEGIN {
    k = f - e
    printf "%-13s %14.3f %12.3f %8.3f %8.3f %6s\n", l, t, k, f, e, (k > 0 ? sprintf("%.2f", t / k) : "-")
  }'
done
echo "CPU s: the program's CPU time (every thread) from the same start to the same idle moment."
