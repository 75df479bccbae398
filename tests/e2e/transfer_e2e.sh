#!/usr/bin/env bash
# Drags and the clipboard with the real program, as a user does them, on a virtual X server
# with a window manager: the selection dragged into another Qt program (drop_peer, $2) and
# back, then dragged, copied and pasted with the middle button between two copies of the
# program, checking the exact text on both sides. Both copies run under file names of their
# own, which no other copy's single-copy guard counts (nor theirs another's).
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

program=$(realpath "$1")
peer=$(realpath "$2")
own=application/x-tarnwick-bytes  # the program's own format: the exact bytes

fail_details() {
  local log
  for log in out second peer; do
    [ -s "$work/$log.log" ] || continue
    echo "--- $log.log:"
    tail -n 20 "$work/$log.log"
  done
}

isolate_session
start_x_session
mkdir "$work/files"

# Bytes as "6b 65 79", as the peer prints its text.
hex() { od -An -v -tx1 | tr -s ' \n' '  ' | sed 's/^ *//;s/ *$//'; }

# Prints the visible window of process $1 titled exactly $2 once it is there.
window_of() {
  local id limit=$((SECONDS + 40))
  while [ "$SECONDS" -lt "$limit" ]; do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && echo "$id" && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# In a Tarnwick window: the text area's first line, its left part and past its last line.
memo_left=24
line1=83
memo_end_x=320
memo_end_y=340

# The whole text of the Tarnwick window $1, as the hex of its exact bytes: copied with Ctrl+A
# and Ctrl+C and read in the program's own format. "empty" when there is nothing to copy.
tarnwick_text() {
  printf none | xclip -selection clipboard -t "$own" >/dev/null 2>&1
  sleep 0.2
  focus "$1"
  xdotool key ctrl+a
  xdotool key ctrl+c
  sleep 0.4
  local bytes
  bytes=$(xclip -o -selection clipboard -t "$own" | hex)
  if [ "$bytes" = "$(printf none | hex)" ]; then echo empty; else echo "$bytes"; fi
}

# The peer's text as it last printed it.
peer_text() { grep '^text:' "$work/peer.log" | tail -n 1 | cut -c 7-; }

# Drags with the left button from ($2, $3) in window $1 to ($5, $6) in window $4, in steps.
drag() {
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  local step
  for step in 4 8 16 32; do
    xdotool mousemove --window "$1" $(($2 + step)) $(($3 + step))
    sleep 0.1
  done
  xdotool mousemove --window "$4" $(($5 + 30)) "$6"
  sleep 0.3
  xdotool mousemove --window "$4" $(($5 + 10)) "$6"
  sleep 0.3
  xdotool mousemove --window "$4" "$5" "$6"
  sleep 0.5
  xdotool mouseup 1
  sleep 1
}

cp "$program" "$work/tarnwick-transfer"
(cd "$work/files" && exec "$work/tarnwick-transfer" >"$work/out.log" 2>&1) &
app=$!
pids+=("$app")
window=$(window_of "$app" Tarnwick) || fail "no Tarnwick window appeared"
"$peer" >"$work/peer.log" 2>&1 &
peer_pid=$!
pids+=("$peer_pid")
peer_window=$(window_of "$peer_pid" Peer) || fail "no peer window appeared"
xdotool windowmove --sync "$window" 0 0
xdotool windowmove --sync "$peer_window" 500 0
sleep 0.5

# Typed into Tarnwick, selected whole and dragged into the peer: the peer has it, and as a
# move it has left Tarnwick.
focus "$window"
xdotool mousemove --window "$window" $memo_left $line1 click 1
xdotool type --delay 20 "key = 1"
xdotool key ctrl+a
drag "$window" $memo_left $line1 "$peer_window" 100 100
[ "$(peer_text)" = "$(printf 'key = 1' | hex)" ] || fail "the peer received: '$(peer_text)'"
[ "$(tarnwick_text "$window")" = empty ] ||
  fail "after the move out, Tarnwick holds: $(tarnwick_text "$window")"
echo "ok - the selection dragged into another program: there, and gone from Tarnwick"

# And back: the peer's text dragged into Tarnwick.
focus "$peer_window"
xdotool mousemove --window "$peer_window" 100 100 click 1
xdotool key ctrl+a
drag "$peer_window" 10 10 "$window" $memo_left $line1
[ "$(tarnwick_text "$window")" = "$(printf 'key = 1' | hex)" ] ||
  fail "dragged from the peer, Tarnwick holds: $(tarnwick_text "$window")"
[ -z "$(peer_text)" ] || fail "after the move into Tarnwick, the peer holds: '$(peer_text)'"
echo "ok - the peer's text dragged into Tarnwick"

# A second copy of the program, under another file name again.
cp "$program" "$work/tarnwick-second"
(cd "$work/files" && exec "$work/tarnwick-second" >"$work/second.log" 2>&1) &
second=$!
pids+=("$second")
second_window=$(window_of "$second" Tarnwick) || fail "no window of the second copy appeared"
xdotool windowmove --sync "$second_window" 500 300
sleep 0.5


# Bytes that are no characters, from another program in the program's own format: pasted
# exactly, then dragged whole into the second copy.
bytes='x\377\376y = 1\r\n\000z\r\357\273\277'
expected=$(printf "$bytes" | hex)
printf "$bytes" | xclip -selection clipboard -t "$own" >/dev/null 2>&1
sleep 0.2
focus "$window"
xdotool key ctrl+a
xdotool key ctrl+v
sleep 0.3
[ "$(tarnwick_text "$window")" = "$expected" ] ||
  fail "pasted in the own format, Tarnwick holds: $(tarnwick_text "$window")"
echo "ok - another program's bytes in the own format pasted exactly"
focus "$window"
xdotool key ctrl+a
drag "$window" $memo_left $line1 "$second_window" $memo_left $line1
[ "$(tarnwick_text "$second_window")" = "$expected" ] ||
  fail "dragged into the second copy, it holds: $(tarnwick_text "$second_window")"
[ "$(tarnwick_text "$window")" = empty ] ||
  fail "after the move into the second copy, the first holds: $(tarnwick_text "$window")"
echo "ok - dragged into a second copy: every byte there, and gone from the first"

# Copied in the second copy and pasted in the first; then the second's selection pasted with
# the middle button at the first's end.
focus "$second_window"
xdotool key ctrl+a
xdotool key ctrl+c
sleep 0.3
focus "$window"
xdotool key ctrl+v
sleep 0.3
focus "$second_window"
xdotool key ctrl+a
sleep 0.3
focus "$window"
xdotool mousemove --window "$window" $memo_end_x $memo_end_y click 2
sleep 0.5
[ "$(tarnwick_text "$window")" = "$expected $expected" ] ||
  fail "copied and middle-pasted from the second copy, the first holds: $(tarnwick_text "$window")"
echo "ok - copied, pasted and middle-pasted between two copies: every byte"

kill -0 "$app" 2>/dev/null || fail "the program ended"
kill -0 "$second" 2>/dev/null || fail "the second copy ended"
echo "transfer_e2e: every check passed"
