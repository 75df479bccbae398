#!/usr/bin/env bash
# The X server goes away under the real program (a log-out, a crash of the display): the
# program ends by itself with Qt's status 1, not by a signal, with no sanitizer report, and
# without touching a file. Each case runs the program on a virtual X server of its own and
# ends that server at a different moment.
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

isolate_session
# The copy has a name of its own, so that no other copy of the program running on this
# machine makes its single-copy guard end it.
mkdir "$work/bin"
program=$work/bin/tarnwick-display-$$
cp "$(realpath "$1")" "$program"

fail_details() {
  if [ -s "$work/out.log" ]; then
    echo "--- the program's output:"
    tail -n 60 "$work/out.log"
  fi
}

# Before the display goes: nothing more.
prepare_idle() { :; }

# Before the display goes: a line typed and saved through "Save As", the dialog closed.
prepare_saved() {
  xdotool mousemove --window "$window" 320 83 click 1
  sleep 0.2
  xdotool type --delay 20 "k = v"
  save_as saved
  wait_until 30 test -e "$files/saved.cfg" || true
  [ "$(od -An -c "$files/saved.cfg")" = "$(printf 'k = v' | od -An -c)" ] ||
    fail "saved bytes: $(od -An -c "$files/saved.cfg" 2>&1)"
  dialog_gone() { ! xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -qx "$save_dialog"; }
  wait_until 30 dialog_gone || true
  sleep 0.5
}

# Before the display goes: the open dialog shown, its modal loop running.
prepare_dialog() {
  xdotool key Return
  wait_for_dialog >/dev/null || fail "no open dialog appeared"
  sleep 0.5
}

# case name | what runs before the display goes
cases=(
  "idle|prepare_idle"
  "after a save|prepare_saved"
  "with the open dialog showing|prepare_dialog"
)

for entry in "${cases[@]}"; do
  name=${entry%%|*}
  prepare=${entry#*|}

  # A home and a working folder of its own, so that every file it could write is watched.
  rm -rf "${work:?}/home" "${work:?}/files" "${work:?}/out.log"
  mkdir "$work/home"
  files=$work/files
  mkdir "$files"
  printf 'a = 1\r\n' >"$files/in.cfg"

  start_x_session
  (cd "$files" && HOME=$work/home exec "$program" >"$work/out.log" 2>&1) &
  app=$!
  pids+=("$app")
  window=$(wait_for_window) || fail "$name: no window titled Tarnwick appeared"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  sleep 0.3
  "$prepare"
  kill -0 "$app" 2>/dev/null || fail "$name: the program ended before the display went"

  touch "$work/before-loss"
  sleep 0.05
  kill "$x_server"
  wait_for_end "$app" 20 || fail "$name: the program did not end after its display went"
  status=0
  wait "$app" || status=$?

  # Qt ends the program with status 1 when its connection to the X server breaks; a
  # status above 128 is a signal (a crash).
  [ "$status" -eq 1 ] || fail "$name: exit status $status after the display went"
  grep -q "The X11 connection broke" "$work/out.log" ||
    fail "$name: the program ended without noticing the display went"
  if grep -qE "Sanitizer|runtime error:" "$work/out.log"; then fail "$name: a sanitizer reported a fault"; fi
  touched=$(find "$files" "$work/home" "$XDG_RUNTIME_DIR" -newer "$work/before-loss" -o \
    -cnewer "$work/before-loss")
  [ -z "$touched" ] || fail "$name: files touched after the display went: $touched"
  echo "ok - $name: the display went, the program ended with status 1 and touched no file"
done
echo "display_lost: every check passed"
