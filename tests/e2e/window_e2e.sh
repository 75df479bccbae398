#!/usr/bin/env bash
# Drives the real program as a user does, on a virtual X server with a window manager:
# the window appears as designed, takes typing, selecting with the mouse and pasting, and
# closes at once with status 0.
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

program=$(realpath "$1")

fail_details() {
  if [ -s "$work/out.log" ]; then
    echo "--- the program's output:"
    tail -n 40 "$work/out.log"
  fi
}

isolate_session

# Without a display the program says so plainly and ends: no crash.
for display in "" ":9876"; do
  status=0
  DISPLAY=$display "$program" 2>"$work/stderr" || status=$?
  [ "$status" -eq 1 ] || fail "without a display (DISPLAY='$display') the status was $status"
  grep -q "no display could be reached" "$work/stderr" ||
    fail "without a display the message was: $(cat "$work/stderr")"
done
echo "ok - no display: clear message, status 1"

start_x_session

# The file dialogs open in the folder the program was started in.
files=$work/files
mkdir "$files"
printf 'a = 1\nb = 2\rc = 3\r\n' >"$files/in.cfg"

# A command-line option reaches nothing: Qt's own -platform would move the window offscreen.
(cd "$files" && exec "$program" -platform offscreen >"$work/out.log" 2>&1) &
app=$!
pids+=("$app")
window=$(wait_for_window) || fail "no window titled Tarnwick appeared"
echo "ok - window shown"

geometry=$(xwininfo -id "$window")
grep -q "Width: 353" <<<"$geometry" || fail "client width: $geometry"
grep -q "Height: 436" <<<"$geometry" || fail "client height: $geometry"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "program specified minimum size: 353 by 436" <<<"$hints" || fail "size hints: $hints"
grep -q "program specified maximum size: 353 by 436" <<<"$hints" || fail "size hints: $hints"
echo "ok - 353 x 436, fixed size"

# A second copy ends by itself before it shows anything: the X server maps no window for it
# (every window mapped on the screen meanwhile is logged), and it does not crash.
xev -root -event substructure >"$work/maps.log" 2>&1 &
watcher=$!
pids+=("$watcher")
sleep 0.3
"$program" >"$work/second.log" 2>&1 &
second=$!
wait_for_end "$second" 10 || fail "the second copy did not end"
status=0
wait "$second" || status=$?
sleep 0.3
kill "$watcher"
[ "$status" -lt 128 ] || fail "the second copy ended by a signal (status $status)"
maps=$(grep -c '^MapNotify' "$work/maps.log" || true)
[ "$maps" -eq 0 ] || fail "$maps windows were mapped while the second copy ran"
echo "ok - a second copy ends with status $status and maps no window"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

# The focus starts on "...": Enter opens the open dialog, where a name typed is loaded.
xdotool key Return
dialog=$(wait_for_dialog) || fail "no open dialog appeared"
sleep 0.5
xdotool type --delay 20 in.cfg
xdotool key Return
sleep 0.5

# "Save As", clicked with the mouse: the save dialog offers ZAdov, replaced here by a name
# without extension, which gets .cfg. "Save As" is enabled once the loaded text is in the
# editor, which under the sanitizers may come after the open dialog has gone.
save_as out
wait_until 30 test -e "$files/out.cfg" || true
[ "$(od -An -c "$files/out.cfg")" = "$(printf 'a = 1\r\nb = 2\r\nc = 3\r\n' | od -An -c)" ] ||
  fail "saved bytes: $(od -An -c "$files/out.cfg" 2>&1)"
echo "ok - loaded through the open dialog, saved through the save dialog, CR LF breaks"

# "CLR" empties the text; then Tab moves from "..." to the text area, where typing goes.
xdotool mousemove --window "$window" 264 400 click 1
sleep 0.3
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key Tab
xdotool type --window "$window" --delay 20 "key = value"
xdotool key --window "$window" Return
sleep 0.3
kill -0 "$app" 2>/dev/null || fail "the program ended while typing"
echo "ok - typed into the text area"

# Saves through "Save As" under a new name and compares the file's bytes with $2 (its
# backslash escapes read as printf reads them).
save_and_compare() {
  save_as "$1"
  wait_until 30 test -e "$files/$1.cfg" || true
  sleep 0.2
  [ "$(od -An -c "$files/$1.cfg")" = "$(printf '%b' "$2" | od -An -c)" ] ||
    fail "$1: saved bytes: $(od -An -c "$files/$1.cfg" 2>&1), expected: $(printf '%b' "$2" | od -An -c)"
}

# The text area's first two lines, in the window's coordinates: its left edge (left of every
# character), its right part (past the end of both lines), and the middle of each line.
memo_left=18
memo_right=320
line1=83
line2=96

# Typing more, on the second line, as the user does.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool mousemove --window "$window" $memo_right $line2 click 1
sleep 0.2
xdotool type --delay 20 "x = 2"
save_and_compare typed 'key = value\r\nx = 2'
echo "ok - typed text saved byte for byte"

# Dragging across the first line selects it: the primary selection, pasted with the middle
# button at the end of the second line.
select_first_line() {
  xdotool mousemove --window "$window" $memo_left $line1 mousedown 1
  sleep 0.1
  xdotool mousemove --window "$window" 150 $line1
  sleep 0.1
  xdotool mousemove --window "$window" $memo_right $line1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.2
}
select_first_line
xdotool mousemove --window "$window" $memo_right $line2 click 2
sleep 0.3
save_and_compare middle 'key = value\r\nx = 2key = value'
echo "ok - a line selected by dragging, pasted with the middle button"

# The same selection copied with Ctrl+C and pasted with Ctrl+V at the end of the second line.
select_first_line
xdotool key ctrl+c
sleep 0.2
xdotool mousemove --window "$window" $memo_right $line2 click 1
sleep 0.2
xdotool key ctrl+v
sleep 0.3
save_and_compare pasted 'key = value\r\nx = 2key = valuekey = value'
echo "ok - a line selected by dragging, copied and pasted with Ctrl+C and Ctrl+V"

# Closing through the window manager ends the program at once, with no question.
wmctrl -c Tarnwick
wait_for_end "$app" 10 || fail "the program did not end after its window was closed"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after closing"
echo "ok - closed with status 0"
echo "window_e2e: every check passed"
