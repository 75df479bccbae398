#!/usr/bin/env bash
# The real program on a virtual X server, its address space limited to just above what it uses
# once it holds a large text, before any file dialog has opened: pastes too large for what is
# left are refused, and "Save As" through the real save dialog, which needs more room than is
# left, writes the whole text byte for byte, the program still running.
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

program=$(realpath "$1")
# Room left under the limit, in KiB: less than the save dialog's first opening needs (its
# threads' stacks alone take 24 MiB) and less than a paste of $paste_mib MiB takes.
room_kib=16384
text_mib=16
paste_mib=12

fail_details() {
  if [ -s "$work/out.log" ]; then
    echo "--- the program's output:"
    tail -n 40 "$work/out.log"
  fi
  echo "--- files: $(ls -a "$files" 2>&1 | tr '\n' ' ')"
  [ -n "${app:-}" ] && kill -0 "$app" 2>/dev/null || return 0
  grep -E 'VmSize|VmPeak' "/proc/$app/status"
  echo "--- its windows:"
  local id
  for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id")"
  done
}

isolate_session
start_x_session

files=$work/files
mkdir "$files"
# CR LF lines, which a load keeps as they are.
{ yes $'key = value\r' || true; } | head -c $((text_mib << 20)) >"$work/text.cfg"
{ yes $'paste = 1\r' || true; } | head -c $((paste_mib << 20)) >"$work/paste.txt"

(cd "$files" && exec "$program" >"$work/out.log" 2>&1) &
app=$!
pids+=("$app")
window=$(wait_for_window) || fail "no window titled Tarnwick appeared"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

# Prints the id of a visible window of the program other than the main window: a dialog or
# the error box (whose caption is the program's, Tarnwick, too).
wait_for_other_window() {
  local id limit=$((SECONDS + ${1:-40}))
  while [ "$SECONDS" -lt "$limit" ]; do
    for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
      [ "$id" != "$window" ] && echo "$id" && return 0
    done
    app_ended && return 1
    sleep 0.05
  done
  return 1
}
gone() { ! xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qx "$1"; }
alive() { kill -0 "$app" 2>/dev/null || fail "the program ended $1"; }
vm_kib() { awk '/^VmSize/ {print $2}' "/proc/$app/status"; }
start_kib=$(vm_kib)
# The program used no processor time for a second: a paste has been handled.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
quiet() {
  local before
  before=$(cpu_ticks)
  sleep 1
  [ "$(cpu_ticks)" = "$before" ]
}

# The text: a paste of $text_mib MiB into the empty text area, while nothing is limited.
xclip -quiet -selection clipboard -i "$work/text.cfg" 2>/dev/null &
pids+=($!)
xdotool mousemove --window "$window" 18 83 click 1
sleep 0.3
xdotool key ctrl+v
pasted() { [ "$(vm_kib)" -gt $((start_kib + (text_mib << 10))) ]; }
wait_until 60 pasted || fail "the text was not pasted"
wait_until 60 quiet || fail "the program stayed busy after the paste"
# A line typed at its end.
xdotool key ctrl+End
xdotool type --window "$window" --delay 20 "x = 1"
sleep 0.5
used=$(vm_kib)

# A sanitizer's build maps terabytes of shadow memory: no limit of address space fits it.
if [ "$used" -gt $((64 << 20)) ]; then
  echo "memory_short: skipped: the program maps $used KiB (a sanitizer's build)"
  exit 77
fi

# From here the address space holds little more than the program uses now: no file dialog
# has opened yet, and none would fit without the room set aside.
prlimit --pid "$app" --as=$(((used + room_kib) << 10))
echo "ok - $text_mib MiB pasted; address space limited to $used + $room_kib KiB"

# Pastes too large for what is left are refused, each with the error box (answered with
# Return), whether the toolkit could read nothing (after its own waits for the other program)
# or the text area found no room; the program goes on.
xclip -quiet -selection clipboard -i "$work/paste.txt" 2>/dev/null &
pids+=($!)
sleep 0.3
for try in 1 2; do
  xdotool key ctrl+v
  box=$(wait_for_other_window 60) || fail "paste $try was refused without the error box"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  wait_until 20 gone "$box" || fail "the error box of paste $try did not close"
  echo "ok - paste $try refused with the error box"
  alive "after paste $try"
done
wait_until 60 quiet || fail "the program stayed busy after the pastes"

# "Save As", clicked: the real save dialog, a name typed, Return.
save_as saved
alive "when the save dialog was answered"
wait_until 60 test -e "$files/saved.cfg" || fail "nothing was saved"
wait_until 30 bash -c "[ \$(stat -c %s '$files/saved.cfg') -ge $((text_mib << 20)) ]" || true
sleep 0.5
alive "after saving"
{ cat "$work/text.cfg" && printf 'x = 1'; } | cmp - "$files/saved.cfg" ||
  fail "the saved file differs from the text"
echo "ok - saved through the save dialog byte for byte, the program running"

wmctrl -c Tarnwick
wait_for_end "$app" 10 || fail "the program did not end after its window was closed"
echo "memory_short: every check passed"
