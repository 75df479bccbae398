#!/usr/bin/env bash
# The Windows program under Wine on a virtual X server, driven as a user drives it: its
# window, the French box for a missing file, paths too long for the dialogs refused in them,
# a load through the open dialog and a save through the save dialog compared byte for byte,
# a second copy that maps no window, and the version record. Under emulation every start of
# a Windows program takes a while.
# Usage: smoke.sh PROGRAM [start-only]; start-only leaves out every step that goes through
# the open or save dialog: the French box for a missing file, the long paths, the load and
# the save. WINE names the loader to start the program with (wine by default).
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

program=$(realpath "$1")
scope=${2:-all}
wine=${WINE:-wine}
on_exit+=("wineserver -k")

# The titles of the visible windows, to show what was on the screen when a check failed.
on_screen() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    printf '"%s" ' "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

fail_details() {
  if [ -n "${DISPLAY:-}" ]; then
    echo "on the screen: $(on_screen)"
    echo "the program's log ends with:"
    tail -n 20 "$work/out.log" 2>/dev/null || true
  fi
}

# Prints the id of a visible window whose title matches $1, waiting up to $2 seconds.
wait_for() {
  for _ in $(seq $(($2 * 4))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# Waits up to $2 seconds until no visible window is titled $1.
wait_gone() {
  for _ in $(seq $(($2 * 4))); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.25
  done
  return 1
}

# Waits until process $1 has used no processor time for 3 s (at most $2 seconds). Under
# emulation a Windows program takes a while to settle after its window shows, and a key sent
# meanwhile can be lost.
wait_idle() {
  local last=-1 now still=0
  for _ in $(seq $(($2 * 2))); do
    now=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $12 + $13}') || return 1
    if [ "$now" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 6 ] && return 0
    else
      still=0
    fi
    last=$now
    sleep 0.5
  done
  return 1
}

# Runs the command "$2 ..." until the check $1 holds, at most 3 times. Under emulation a
# key or click sent while the program is still busy can be lost, so before each try this
# waits for the program to settle.
until_done() {
  local check=$1
  shift
  for _ in 1 2 3; do
    wait_idle "$app" 180 || true
    "$@"
    eval "$check" && return 0
  done
  return 1
}

activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# Types name $2 into the file dialog titled $1 and accepts it, over whatever the field holds,
# $3 ms between keys (50 by default). Does nothing if the dialog has closed meanwhile: a name
# typed before was taken late.
type_name() {
  local dialog
  dialog=$(wait_for "^$1\$" 5) || return 0
  activate "$dialog"
  xdotool key alt+n ctrl+a
  xdotool type --delay "${3:-50}" "$2"
  xdotool key Return
}

# The dialog lists its folder before it takes keys, hence the wait in until_done.
enter_name() {
  wait_for "^$1\$" 5 >/dev/null || fail "no $1 dialog to type $2 into"
  until_done "wait_gone '^$1\$' 120" type_name "$1" "$2" ||
    fail "the $1 dialog did not take the name $2"
}

# How many visible windows are titled $1 exactly.
titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

# Types path $2 into the dialog titled $1 ($3 ms between keys, 50 by default), which refuses
# it as too long with a box of the same title, the same text for every such path; Enter on the
# box leaves the dialog open. Wine shows a crash of the program in a window titled "Program
# Error".
refusal=""
refuse_path() {
  local boxes text
  boxes=$(grep -c MSGBOX_OnInit "$work/out.log" || true)
  wait_for "^$1\$" 5 >/dev/null || fail "no $1 dialog to type a path of ${#2} characters into"
  for _ in 1 2 3; do
    wait_idle "$app" 180 || true
    type_name "$1" "$2" "${3:-50}"
    for _ in $(seq 240); do
      [ "$(titled 'Program Error')" -eq 0 ] ||
        fail "the program crashed on a path of ${#2} characters in the $1 dialog"
      [ "$(titled "$1")" -ge 2 ] && break 2
      sleep 0.25
    done
  done
  [ "$(titled "$1")" -ge 2 ] || fail "the $1 dialog showed no box for a path of ${#2} characters"
  [ "$(grep -c MSGBOX_OnInit "$work/out.log")" -gt "$boxes" ] ||
    fail "the second window titled $1 is no message box"
  text=$(grep MSGBOX_OnInit "$work/out.log" | tail -n 1 | sed 's/^.*MSGBOX_OnInit //')
  [ -n "$refusal" ] || refusal=$text
  [ "$text" = "$refusal" ] ||
    fail "the box for a path of ${#2} characters in the $1 dialog says $text, not $refusal"
  until_done "[ \"\$(titled '$1')\" -le 1 ]" xdotool key Return ||
    fail "Enter did not close the box over the $1 dialog"
  wait_for "^$1\$" 5 >/dev/null || fail "the $1 dialog closed with the box"
}

# A path of $1 characters in the files' folder: a name of repeated letters, then $2.
path_of() {
  local room=$(($1 - ${#winpath} - 1 - ${#2})) name=""
  while [ "${#name}" -lt "$room" ]; do name+=abcdefg; done
  printf '%s\\%s%s' "$winpath" "${name:0:room}" "$2"
}

# How many visible windows are titled Tarnwick: the main window, and the error box.
titled_tarnwick() { xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | wc -l; }

# Waits up to $2 seconds until $1 windows at most are titled Tarnwick.
tarnwick_windows_at_most() {
  for _ in $(seq $(($2 * 4))); do
    [ "$(titled_tarnwick)" -le "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

key_on_window() {
  activate "$window" || true
  xdotool key "$1"
}
# The pointer then leaves for a bare corner of the screen: resting over a window of Wine's, it
# keeps the program from ever settling.
click_on_window() {
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" "$1" "$2" click 1 mousemove 1000 700
}

# "..." has the focus when nothing else took it: Enter on it opens the open dialog.
open_dialog() {
  until_done "wait_for '^Open\$' 120 >/dev/null" key_on_window Return ||
    fail "Enter on the focused \"...\" opened no open dialog"
}

# The program file itself: kind, subsystem, system DLLs only, version record, manifest, icon.
python3 "$(dirname "$0")/check-exe.py" "$program" || fail "the program file is not as built"

start_x_session

files=$work/files
mkdir "$files"
printf 'a = 1\nb = 2\rc = 3\r\n' >"$files/in.cfg"
cd "$files"
# The dialogs start in a folder of the platform's choosing, so the names typed are full paths.
winpath="Z:${files//\//\\}"
WINEDEBUG=-all,trace+msgbox "$wine" "$program" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
window=$(wait_for '^Tarnwick$' 600) || fail "no window titled Tarnwick appeared"
geometry=$(xwininfo -id "$window")
if ! grep -q "Width: 353" <<<"$geometry" || ! grep -q "Height: 436" <<<"$geometry"; then
  fail "the window is not 353 x 436: $geometry"
fi
echo "ok - the window titled Tarnwick is 353 x 436"

if [ "$scope" != start-only ]; then
  # A missing name gets the error box.
  open_dialog
  enter_name Open "$winpath\\missing.cfg"
  for _ in $(seq 600); do [ "$(titled_tarnwick)" -ge 2 ] && break; sleep 0.25; done
  [ "$(titled_tarnwick)" -ge 2 ] || fail "no error box titled Tarnwick for a missing file"
  # Wine's message box traces its text, which the program's log keeps.
  expected="MSGBOX_OnInit L\"Impossible d'ouvrir le fichier \\\"${winpath//\\/\\\\}\\\\missing.cfg\\\". "
  for _ in $(seq 40); do grep -qF -- "$expected" "$work/out.log" && break; sleep 0.25; done
  grep -qF -- "$expected" "$work/out.log" ||
    fail "the box does not begin with: $expected; the log: $(grep msgbox "$work/out.log")"
  # Enter on the box's OK closes it.
  until_done "tarnwick_windows_at_most 1 60" xdotool key Return ||
    fail "Enter did not close the error box"
  echo "ok - a missing file shows the French box: $(grep -F -- "$expected" "$work/out.log")"

  # Now a real file, then "Save As" to a name without extension, which gets .cfg. On the way
  # each dialog refuses a path longer than it holds (MAX_PATH, 260 characters with the final
  # NUL), with the extension it adds, and stays open; the open dialog takes the longest path
  # it holds.
  longest=$(path_of 259 .cfg)
  cp "$files/in.cfg" "$files/${longest##*\\}"
  open_dialog
  refuse_path Open "$(path_of 312 .cfg)" 12
  refuse_path Open "$(path_of 260 .cfg)"
  enter_name Open "$longest"
  # A click that comes while the program is still busy can be lost.
  until_done "wait_for '^Save As\$' 120 >/dev/null" click_on_window 72 400 ||
    fail "clicking \"Save As\" opened no save dialog"
  refuse_path 'Save As' "$(path_of 312 .cfg)" 12
  refuse_path 'Save As' "$(path_of 256 '')"
  # A name alone, which the dialog puts in its folder: the files' folder, where the last file
  # accepted is.
  long_name=$(path_of 270 .cfg)
  refuse_path 'Save As' "${long_name##*\\}" 12
  echo "ok - paths of 312 and 260 characters, of 256 to which .cfg would be added, and of 270" \
    "from a name in the folder are refused in the dialogs, which stay open: $refusal"
  enter_name 'Save As' "$winpath\\out"
  for _ in $(seq 600); do [ -s "$files/out.cfg" ] && break; sleep 0.25; done
  [ "$(od -An -c "$files/out.cfg")" = "$(printf 'a = 1\r\nb = 2\r\nc = 3\r\n' | od -An -c)" ] ||
    fail "saved bytes: $(od -An -c "$files/out.cfg" 2>&1)"
  echo "ok - loaded through the open dialog by a path of 259 characters, saved through the save" \
    "dialog, byte for byte"
fi

# A second copy ends by itself, mapping no window meanwhile.
xev -root -event substructure >"$work/maps.log" 2>&1 &
watcher=$!
pids+=("$watcher")
sleep 0.5
"$wine" "$program" >"$work/second.log" 2>&1 &
second=$!
for _ in $(seq 2400); do kill -0 "$second" 2>/dev/null || break; sleep 0.25; done
kill -0 "$second" 2>/dev/null && fail "the second copy did not end"
status=0
wait "$second" || status=$?
kill "$watcher"
[ "$status" -lt 128 ] || fail "the second copy ended by a signal (status $status)"
maps=$(grep -c '^MapNotify' "$work/maps.log" || true)
[ "$maps" -eq 0 ] || fail "$maps windows were mapped while the second copy ran"
echo "ok - a second copy ends with status $status and maps no window"
echo "windows_smoke: every check passed"
