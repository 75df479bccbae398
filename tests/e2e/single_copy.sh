#!/usr/bin/env bash
# Only one copy runs: copies of the real program, on the offscreen platform, started under
# chosen file names in folders of their own.
set -euo pipefail
session_signal=KILL
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

program=$(realpath "$1")
isolate_session
export QT_QPA_PLATFORM=offscreen

# Copies a program file to $work/$2/$3.
place() {
  mkdir -p "$work/$2"
  cp "$1" "$work/$2/$3"
}

# Each copy says when its window is shown, which it does only once past its guard: the
# toolkit's painting log asks for the window's first update then.
export QT_LOGGING_RULES=qt.widgets.painting=true
declare -A logs=()
starts=0

# Starts a program in the background; its pid goes to $started, its output to ${logs[pid]}.
start() {
  starts=$((starts + 1))
  local log=$work/out.$starts
  "$@" >"$log" 2>&1 &
  started=$!
  logs[$started]=$log
  pids+=("$started")
}

# Whether process $1 runs the program file $2 by now (past its fork and exec).
runs() { [ "$(readlink "/proc/$1/exe")" = "$2" ]; }

# Whether the copy $1 has shown its window: it passed its guard and is in its loop.
shown() { grep -q "Sending update request" "${logs[$1]}" 2>/dev/null; }

# True when the copy $1 passes its guard and still runs then.
stays() {
  wait_until 60 shown "$1" || return 1
  kill -0 "$1" 2>/dev/null
}

# Waits up to 30 seconds for process $1 to end and sets $status to its exit status.
ends() {
  wait_for_end "$1" 30 || return 1
  status=0
  wait "$1" || status=$?
}

place "$program" a tarnwick
place "$program" b editor
place /bin/sleep other tarnwick
place /bin/sleep case Tarnwick

start "$work/a/tarnwick"
first=$started
stays "$first" || fail "a single copy did not stay"
echo "ok - a single copy starts and stays"

for copy in second third; do
  start "$work/a/tarnwick"
  ends "$started" || fail "a $copy copy did not end"
  # A status above 128 is a signal: a crash, not an end.
  [ "$status" -lt 128 ] || fail "the $copy copy ended by a signal (status $status)"
  echo "ok - a $copy copy ends at once, status $status (the last system error)"
done
kill -0 "$first" 2>/dev/null || fail "the first copy did not survive the others"

start "$work/b/editor"
stays "$started" || fail "a copy under another file name did not stay"
echo "ok - a copy under another file name runs beside it"
kill -9 "$first" "$started"

start "$work/other/tarnwick" 60
wait_until 30 runs "$started" "$work/other/tarnwick" || true
start "$work/a/tarnwick"
ends "$started" || fail "another program named tarnwick did not keep it from starting"
echo "ok - another program of the same file name keeps it from starting"
kill -9 "${pids[-2]}"

# Another user's program of that name counts for nothing: only root can run one here.
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work" "$work/other"
  start setpriv --reuid=65534 --regid=65534 --clear-groups "$work/other/tarnwick" 60
  theirs=$started
  wait_until 30 runs "$theirs" "$work/other/tarnwick" || true
  [ "$(stat -c %u "/proc/$theirs")" -eq 65534 ] || fail "the other user's program did not start"
  start "$work/a/tarnwick"
  stays "$started" || fail "another user's program named tarnwick kept it from starting"
  kill -0 "$theirs" 2>/dev/null || fail "the other user's program ended"
  echo "ok - another user's program of the same file name does not count"
  start "$work/a/tarnwick"
  ends "$started" || fail "a second copy beside another user's program did not end"
  echo "ok - beside it, a second copy of the user's own still ends"
  kill -9 "$theirs" "${pids[-2]}"
else
  echo "skip - another user's program: only root can start one"
fi

start "$work/case/Tarnwick" 60
wait_until 30 runs "$started" "$work/case/Tarnwick" || true
start "$work/a/tarnwick"
stays "$started" || fail "a name differing only in case kept it from starting"
echo "ok - a name differing only in letter case does not count"
kill -9 "$started"

# Copies started together: exactly one stays, every time.
for round in 1 2 3 4 5; do
  start "$work/a/tarnwick"
  one=$started
  start "$work/a/tarnwick"
  two=$started
  # Settled once one has ended and the other has shown its window.
  settled() {
    { ! kill -0 "$one" 2>/dev/null && shown "$two"; } || { ! kill -0 "$two" 2>/dev/null && shown "$one"; }
  }
  wait_until 60 settled || true
  alive=0
  for pid in "$one" "$two"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
  [ "$alive" -eq 1 ] || fail "round $round: $alive of two copies started together run"
  kill -9 "$one" "$two" 2>/dev/null || true
  wait "$one" "$two" 2>/dev/null || true
done
echo "ok - of two copies started together exactly one stays (5 rounds)"
echo "single_copy: every check passed"
