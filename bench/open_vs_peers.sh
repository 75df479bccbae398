#!/usr/bin/env bash
# Opening a file: Tarnwick through its real window beside the editors users have (KWrite,
# FeatherPad, gedit, Mousepad), all on one virtual X server with a window manager, and a
# floor: a bare read of the file into fresh memory (bench/bare_read.cpp). Prints each run,
# then a table of medians: seconds, CPU seconds, the peak memory the open adds, each time as
# a multiple of the floor's, and the load average.
# Usage: bench/open_vs_peers.sh [path/to/tarnwick] [runs] [runs at 1 GB]
#
# When an open ends, the same rule for every program. A look each BENCH_LOOK_MS (25) reads
# the CPU time of the program's live threads (/proc/PID/task/*/schedstat, ns) and its
# resident size (/proc/PID/statm). A look is busy when the program used more than a fifth of
# one core since the one before, or when its resident size stands more than BENCH_RSS_KB
# (1024) away from where it stood at the last busy look. The open ends once
# - a peer's window title names the file (gedit and Mousepad name it long before their load
#   ends; KWrite and FeatherPad go quiet for a moment long before theirs). Tarnwick's title
#   never changes: there its path field shows the file, which it does once the load is done
#   (the field's pixels, read with xwd, differ from those of the empty field drawn with the
#   dialog open, just before Return; the dialog is moved clear of the field first). Without
#   a file: a window is shown;
# - and after that a quiet stretch of BENCH_QUIET_MS (1000): no busy look.
# The time counted ends at the last busy look, so the quiet stretch is not counted. A caret's
# blink stays under the bar (a few ms of CPU in a look of 25 ms).
# - Tarnwick runs as a copy named tarnwick-bench, so that its single-copy guard neither stops
#   nor is stopped by a copy named tarnwick that tests may start meanwhile; no other
#   tarnwick-bench may run. It is started in the files' folder and left to go idle; "..."
#   opens its dialog, the file's full path is typed, and the clock starts when Return has been
#   sent. Its CPU time is counted from then, its peak (VmHWM) above the idle window before
#   "...".
# - A peer is started as "PEER FILE" and as "PEER" alone, each timed from its start; its figure
#   is the median with the file less the median without, so that its own start-up is not
#   counted. The same for its CPU time (every thread's, /proc/PID/stat) and its peak.
# - The floor, bare_read FILE, prints its own wall and CPU seconds and peak.
# Runs are interleaved (the floor, Tarnwick, each peer, then again), each program closed
# between runs; a warm-up run of each with a 1 MB file comes first and is not counted. The
# files are 40-byte lines (CR LF, and LF only), made in a temporary folder, so every program
# reads them from the page cache. A peer that does not end within BENCH_CAP seconds (300) is
# ended and shown as "> 300 s", and not run again at that size; one that ends by itself
# during an open, as "ended".
#
# BENCH_PEERS     the peers, from "kwrite featherpad gedit mousepad" (the default); empty:
#                 Tarnwick and the floor alone. A peer not installed is left out, with a line
#                 saying so.
# BENCH_SIZES     the files, from 1mb-crlf 1mb-lf 10mb-crlf 10mb-lf 100mb-crlf 100mb-lf
#                 1gb-crlf 1gb-lf; by default the four of 100 MB and 1 GB.
# BENCH_PEERS_1GB 1: the peers open the 1 GB files too (minutes and gigabytes each); by
#                 default those rows are Tarnwick's and the floor's alone.
# BARE_READ       the floor program; by default bench/bare_read of Tarnwick's build.
# BENCH_TRACE=FILE appends each look (pid, µs, CPU ns, resident kB) to FILE.
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../tests/session.sh"

tarnwick=$(realpath "${1:-build/release/app/tarnwick}")
runs=${2:-3}
big_runs=${3:-$runs}
bare_read=$(realpath "${BARE_READ:-$(dirname "$tarnwick")/../bench/bare_read}")
peers_wanted=${BENCH_PEERS-kwrite featherpad gedit mousepad}
read -r -a sizes <<<"${BENCH_SIZES:-100mb-crlf 100mb-lf 1gb-crlf 1gb-lf}"
peers_big=${BENCH_PEERS_1GB:-0}
cap=${BENCH_CAP:-300}
look_ms=${BENCH_LOOK_MS:-25}
quiet_us=$((${BENCH_QUIET_MS:-1000} * 1000))
rss_bound_kb=${BENCH_RSS_KB:-1024}
hz=$(getconf CLK_TCK)
[ -x "$tarnwick" ] || { echo "no Tarnwick at $tarnwick" >&2; exit 1; }
[ -x "$bare_read" ] || { echo "no floor program at $bare_read (build the target bare_read)" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

declare -A title=([tarnwick]=Tarnwick [floor]=floor [kwrite]=KWrite [featherpad]=FeatherPad
  [gedit]=gedit [mousepad]=Mousepad)
peers=()
for peer in $peers_wanted; do
  case $peer in
  kwrite | featherpad | gedit | mousepad) ;;
  *) echo "unknown peer $peer (kwrite featherpad gedit mousepad)" >&2 && exit 1 ;;
  esac
  if command -v "$peer" >/dev/null; then
    peers+=("$peer")
  else
    echo "$peer is not installed: left out (apt install $peer)"
  fi
done

declare -A bytes=([1mb]=1000000 [10mb]=10000000 [100mb]=100000000 [1gb]=1000000000)
declare -A label=([1mb]="1 MB" [10mb]="10 MB" [100mb]="100 MB" [1gb]="1 GB")
for size in "${sizes[@]}"; do
  [[ $size =~ ^(1mb|10mb|100mb|1gb)-(crlf|lf)$ ]] || { echo "unknown size $size" >&2; exit 1; }
done

app=
on_exit+=('[ -z "$app" ] || kill -9 "$app"')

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
# A desktop's session bus would hand the file to a gedit or Mousepad already running there.
unset DBUS_SESSION_BUS_ADDRESS
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -m 700 "$HOME"
start_x_session
echo "load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"

# The files, named SIZE-END.cfg; 1 GB is ten copies of 100 MB.
files=$work/files
mkdir "$files"
make_file() {
  local size=${1%-*} end=${1#*-} out=$files/$1.cfg
  [ -e "$out" ] && return 0
  if [ "$size" = 1gb ]; then
    make_file "100mb-$end"
    for _ in $(seq 10); do cat "$files/100mb-$end.cfg"; done >"$out"
  else
    local newline='\n' width=25
    [ "$end" = crlf ] && newline='\r\n' width=24
    awk -v lines=$((bytes[$size] / 40)) -v end="$newline" -v width=$width 'BEGIN {
      alpha = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
      for (i = 0; i < lines; i++) printf "key%08d = %s" end, i, substr(alpha, i % 26 + 1, width)
    }' >"$out"
  fi
  [ "$(stat -c %s "$out")" -eq "${bytes[$size]}" ] || fail "$1.cfg has the wrong size"
}
make_file 1mb-crlf
for size in "${sizes[@]}"; do make_file "$size"; done

# Sleeping without a child process: a read with a time limit on a pipe nobody writes to.
mkfifo "$work/tick"
exec {tick}<>"$work/tick"
look_s=$(awk -v ms="$look_ms" 'BEGIN { printf "%.3f", ms / 1000 }')

# Sets cpu_ns to the CPU time used by the live threads of process $1.
read_cpu() {
  local total=0 ns rest f
  for f in /proc/"$1"/task/*/schedstat; do
    { read -r ns rest <"$f"; } 2>/dev/null && total=$((total + ns))
  done
  cpu_ns=$total
}

# Sets rss_kb to the resident size of process $1.
read_rss() {
  local _ pages
  read -r _ pages _ <"/proc/$1/statm" || return 1
  rss_kb=$((pages * 4))
}

# Sets ticks to the CPU time of process $1, ended threads included, in clock ticks.
read_ticks() {
  local line fields
  read -r line <"/proc/$1/stat" || return 1
  read -r -a fields <<<"${line##*) }"
  ticks=$((fields[11] + fields[12]))
}

# Tarnwick's path field inside its window, where the stored layout places it (left 16, top
# 16, 273 × 25): the part within its frame, in pixels of the window.
field_x=20 field_y=19 field_width=265 field_height=19

# Sets field_at, the offset in xwd's dump of window $1 of the first row that the field's
# inside crosses, field_line, the bytes of a row, and field_bpp, the bytes of a pixel, from
# the dump's header (big-endian 32-bit fields: its own size, then bits per pixel at 11, bytes
# per row at 12 and colour entries of 12 bytes at 19).
field_layout() {
  local header
  read -r -a header <<<"$(xwd -silent -id "$1" | head -c 100 | od -An -tu4 --endian=big -w100)"
  field_bpp=$((header[11] / 8)) field_line=${header[12]}
  field_at=$((header[0] + header[19] * 12 + field_y * field_line))
}

# Prints a checksum of the inside of the path field in Tarnwick's window $1.
field_sum() (
  set +o pipefail
  xwd -silent -id "$1" 2>/dev/null | head -c $((field_at + field_height * field_line)) |
    tail -c $((field_height * field_line)) | od -An -v -tx1 -w"$field_line" |
    cut -c $((field_x * field_bpp * 3 + 1))-$(((field_x + field_width) * field_bpp * 3)) | cksum
)

# Whether the condition $2 for the end of an open by process $1 holds (see wait_end).
condition_met() {
  local id
  case $2 in
  window) [ -n "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)" ] ;;
  title:*)
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      xdotool getwindowname "$id" 2>/dev/null | grep -qF "${2#title:}" && return 0
    done
    return 1
    ;;
  field) [ "$(field_sum "$window")" != "$field_empty" ] ;;
  esac
}

# Waits for the end of an open by process $1: the condition $2 (window: a window shown;
# title:NAME: a shown window's title holds NAME; field: Tarnwick's path field shows something
# other than before the clock started), looked at every quarter of a second until it holds
# (by a process of its own, so that the looks go on meanwhile; it holds from the end of the
# look that saw it), then a quiet stretch. Sets end_us to the microsecond of the last busy
# look and end_ticks to the CPU time then. Returns 1 when the process ends first, 2 after $3
# seconds.
wait_end() {
  local pid=$1 condition=$2 limit=$(($3 * 1000000))
  local start now prev prev_t last_busy ref met=0 next_check quiet_from checker='' _
  # Leaves no look at the condition running behind.
  settle() { [ -z "$checker" ] || wait "$checker" 2>/dev/null || true; }
  start=${EPOCHREALTIME/./}
  read_cpu "$pid"
  read_rss "$pid" || return 1
  read_ticks "$pid" || return 1
  rm -f "$work/met"
  prev=$cpu_ns prev_t=$start last_busy=$start ref=$rss_kb next_check=$start end_ticks=$ticks
  while :; do
    read -r -t "$look_s" -u "$tick" _ || true
    now=${EPOCHREALTIME/./}
    read_cpu "$pid"
    read_rss "$pid" 2>/dev/null || { settle; return 1; }
    if (((cpu_ns - prev) * 5 > (now - prev_t) * 1000 ||
      rss_kb - ref > rss_bound_kb || ref - rss_kb > rss_bound_kb)); then
      read_ticks "$pid" 2>/dev/null || { settle; return 1; }
      last_busy=$now ref=$rss_kb end_ticks=$ticks
    fi
    prev=$cpu_ns prev_t=$now
    [ -z "${BENCH_TRACE:-}" ] || echo "$pid $now $cpu_ns $rss_kb" >>"$BENCH_TRACE"
    if ((!met)) && [ -z "$checker" ] && ((now >= next_check)); then
      { condition_met "$pid" "$condition" && : >"$work/met"; } &
      checker=$!
    elif [ -n "$checker" ] && ! kill -0 "$checker" 2>/dev/null; then
      settle
      checker=
      if [ -e "$work/met" ]; then met=${EPOCHREALTIME/./}; else next_check=$((now + 250000)); fi
    fi
    quiet_from=$((last_busy > met ? last_busy : met))
    if ((met && now - quiet_from >= quiet_us)); then
      end_us=$last_busy
      return 0
    fi
    ((now - start < limit)) || { settle; return 2; }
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

# Sets win_x, win_width and win_height to the place and size of window $1.
geometry() {
  local key value
  while IFS='=' read -r key value; do
    case $key in
    X) win_x=$value ;;
    WIDTH) win_width=$value ;;
    HEIGHT) win_height=$value ;;
    esac
  done < <(xdotool getwindowgeometry --shell "$1")
}

# Prints the ids of the visible windows of the program running now.
windows_of_app() { xdotool search --onlyvisible --pid "$app" 2>/dev/null || true; }

seconds_between() { awk -v us=$(($2 - $1)) 'BEGIN { printf "%.3f", us / 1e6 }'; }
cpu_of_ticks() { awk -v t="$1" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }'; }
load_now() { cut -d ' ' -f 1 /proc/loadavg; }

# Sets outcome (ok, cap or ended), seconds, cpu_seconds and peak_above for one open of file
# $1 in Tarnwick.
open_in_tarnwick() {
  local path=$1 dialog before after t0 ticks0 id x left screen_width
  (cd "$files" && exec "$tarnwick" >>"$work/tarnwick.log" 2>&1) &
  app=$!
  wait_end "$app" window 60 || fail "Tarnwick did not show its window (another copy running?)"
  window=$(windows_of_app | head -n 1)
  # The window goes to the right edge and the dialog to the left, clear of the path field.
  screen_width=$(xdotool getdisplaygeometry | cut -d ' ' -f 1)
  geometry "$window"
  left=$((screen_width - win_width - 10))
  xdotool windowmove --sync "$window" "$left" 0 2>/dev/null || xdotool windowmove "$window" "$left" 0
  wait_end "$app" window 30 || fail "Tarnwick did not settle after its window moved"
  field_layout "$window"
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
  geometry "$window"
  x=$win_x
  geometry "$dialog"
  xdotool windowsize "$dialog" $((win_width < x - 20 ? win_width : x - 20)) "$win_height" \
    windowmove "$dialog" 0 0
  wait_end "$app" window 30 || fail "the open dialog did not settle"
  geometry "$dialog"
  ((win_x + win_width < x)) || fail "the open dialog (x $win_x, width $win_width) covers the path field (x $x)"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 5 "$path"
  wait_end "$app" window 30 || fail "the open dialog did not settle after typing"
  # The field as it is drawn with the dialog open: only the end of the load changes it.
  field_empty=$(field_sum "$window")
  read_ticks "$app"
  ticks0=$ticks
  # xdotool takes 30 to 40 ms to start here: the clock starts when it ends, which is within
  # a millisecond or so of the key press with no delay before the release.
  xdotool key --delay 0 Return
  t0=${EPOCHREALTIME/./}
  [ -z "${BENCH_TRACE:-}" ] || echo "$app $t0 - - Return" >>"$BENCH_TRACE"
  outcome=ok
  wait_end "$app" field "$cap" || {
    [ $? = 2 ] && outcome=cap || outcome=ended
    close_app
    return 0
  }
  seconds=$(seconds_between "$t0" "$end_us")
  cpu_seconds=$(cpu_of_ticks $((end_ticks - ticks0)))
  after=$(peak_kb "$app")
  peak_above=$(((after - before) / 1024))
  # Only the main window is left: the dialog closed and no error box came up.
  [ "$(windows_of_app | wc -l)" -eq 1 ] || fail "Tarnwick shows more than its window after opening $path"
  (((after - before) * 1024 * 4 > $(stat -c %s "$path"))) ||
    fail "Tarnwick's memory grew by only $peak_above MB: was $path loaded?"
  close_app
}

# Sets outcome, seconds, cpu_seconds and peak (MB) for peer $1 started with the file $2, or
# with none, to the end of its open.
start_peer() {
  local peer=$1 path=${2:-} t0 condition=window
  t0=${EPOCHREALTIME/./}
  if [ -n "$path" ]; then
    "$peer" "$path" >>"$work/$peer.log" 2>&1 &
    condition=title:${path##*/}
  else
    "$peer" >>"$work/$peer.log" 2>&1 &
  fi
  app=$!
  outcome=ok
  wait_end "$app" "$condition" "$cap" || {
    [ $? = 2 ] && outcome=cap || outcome=ended
    close_app
    return 0
  }
  seconds=$(seconds_between "$t0" "$end_us")
  cpu_seconds=$(cpu_of_ticks "$end_ticks")
  peak=$(($(peak_kb "$app") / 1024))
  close_app
}

# Sets seconds, cpu_seconds and peak (MB) for a bare read of file $1.
bare_read_file() {
  local out _
  out=$("$bare_read" "$1") || fail "bare_read $1 failed"
  read -r _ seconds _ cpu_seconds _ _ _ peak <<<"$out"
  peak=$((peak / 1024))
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Warm-up, not counted: the first start of each program fills caches and writes settings.
open_in_tarnwick "$files/1mb-crlf.cfg"
[ "$outcome" = ok ] || fail "Tarnwick did not open the 1 MB file"
for peer in "${peers[@]}"; do
  start_peer "$peer" "$files/1mb-crlf.cfg"
  [ "$outcome" = ok ] || fail "${title[$peer]} did not open the 1 MB file"
done

# Results per size and program: lists of each run's figures, and how a program left off.
declare -A time_of cpu_of mem_of load_of empty_time empty_cpu empty_mem stopped
add() {
  local -n list=$1
  list[$2]+="$3 "
}

# Keeps the figures of the run just made under key $1, with $2 its memory figure.
record() {
  add time_of "$1" "$seconds"
  add cpu_of "$1" "$cpu_seconds"
  add mem_of "$1" "$2"
  add load_of "$1" "$(load_now)"
}

for size in "${sizes[@]}"; do
  n=$runs size_peers=("${peers[@]}")
  if [[ $size == 1gb-* ]]; then
    n=$big_runs
    [ "$peers_big" = 1 ] || size_peers=()
  fi
  path=$files/$size.cfg
  name_of_size="${label[${size%-*}]} $([ "${size#*-}" = crlf ] && echo "CR LF" || echo LF)"
  cat "$path" >/dev/null
  for run in $(seq "$n"); do
    line="$name_of_size, run $run:"
    bare_read_file "$path"
    record "$size floor" "$peak"
    line+=" floor $seconds s (CPU $cpu_seconds s, peak $peak MB);"
    if [ -z "${stopped[$size tarnwick]:-}" ]; then
      open_in_tarnwick "$path"
      if [ "$outcome" = ok ]; then
        record "$size tarnwick" "$peak_above"
        line+=" Tarnwick $seconds s (CPU $cpu_seconds s, +$peak_above MB);"
      else
        stopped[$size tarnwick]=$outcome
        line+=" Tarnwick $outcome;"
      fi
    fi
    for peer in "${size_peers[@]}"; do
      [ -z "${stopped[$size $peer]:-}" ] || continue
      start_peer "$peer"
      [ "$outcome" = ok ] || fail "${title[$peer]} did not start without a file ($outcome)"
      add empty_time "$size $peer" "$seconds"
      add empty_cpu "$size $peer" "$cpu_seconds"
      add empty_mem "$size $peer" "$peak"
      line+=" ${title[$peer]} without a file $seconds s (CPU $cpu_seconds s, peak $peak MB),"
      start_peer "$peer" "$path"
      if [ "$outcome" = ok ]; then
        record "$size $peer" "$peak"
        line+=" with it $seconds s (CPU $cpu_seconds s, peak $peak MB);"
      else
        stopped[$size $peer]=$outcome
        line+=" with it: $outcome;"
      fi
    done
    echo "$line"
  done
done

echo
echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%-13s %-10s %4s %9s %7s %6s %7s %8s %5s  %s\n' size program runs seconds "CPU s" "+MB" \
  "x size" "x floor" load "(peer with file, without)"
for size in "${sizes[@]}"; do
  name_of_size="${label[${size%-*}]} $([ "${size#*-}" = crlf ] && echo "CR LF" || echo LF)"
  # shellcheck disable=SC2086 # the lists are words
  floor=$(median ${time_of[$size floor]})
  for program in floor tarnwick "${peers[@]}"; do
    key="$size $program"
    if [ -n "${stopped[$key]:-}" ]; then
      shown="ended" && [ "${stopped[$key]}" = cap ] && shown="> $cap s"
      printf '%-13s %-10s %4s %9s\n' "$name_of_size" "${title[$program]}" - "$shown"
      continue
    fi
    [ -n "${time_of[$key]:-}" ] || continue
    # shellcheck disable=SC2086 # the lists are words
    {
      t=$(median ${time_of[$key]}) c=$(median ${cpu_of[$key]}) m=$(median ${mem_of[$key]})
      load=$(median ${load_of[$key]}) count=$(wc -w <<<"${time_of[$key]}") note=
      if [ -n "${empty_time[$key]:-}" ]; then
        te=$(median ${empty_time[$key]}) ce=$(median ${empty_cpu[$key]})
        me=$(median ${empty_mem[$key]})
        note=$(printf '(%.3f, %.3f)' "$t" "$te")
        t=$(awk -v a="$t" -v b="$te" 'BEGIN { print a - b }')
        c=$(awk -v a="$c" -v b="$ce" 'BEGIN { print a - b }')
        m=$(awk -v a="$m" -v b="$me" 'BEGIN { print a - b }')
      fi
    }
    awk -v l="$name_of_size" -v p="${title[$program]}" -v n="$count" -v t="$t" -v c="$c" \
      -v m="$m" -v b="${bytes[${size%-*}]}" -v f="$floor" -v load="$load" -v note="$note" 'BEGIN {
      printf "%-13s %-10s %4d %9.3f %7.2f %6d %7.2f %8s %5.2f  %s\n", l, p, n, t, c, m,
        m * 1048576 / b, (f > 0 ? sprintf("%.1f", t / f) : "-"), load, note
    }'
  done
done
echo "seconds: to the end of the open (for a peer, its median with the file less its median"
echo "without, both from its start); CPU s: its CPU time over the same span, every thread;"
echo "+MB: peak resident size (VmHWM) above the idle window (Tarnwick), above the peer's own"
echo "without a file, or the floor's whole; x size: +MB over the file's size; x floor: seconds"
echo "over the floor's; load: the 1-minute load average after the program's runs (median)."
