# shellcheck shell=bash
# Sourced by the scripts that drive a program: the tests end to end, the package test, the
# Windows smoke test and the benchmarks. It gives them
# - $work, a scratch folder, removed at exit;
# - pids, an array of background processes, ended at exit (with $session_signal, TERM by
#   default), after the commands in the array on_exit;
# - fail MESSAGE, which ends the script; a function fail_details, where the caller has one,
#   says more first;
# - isolate_session, a private runtime folder and no platform choice inherited from outside;
# - start_x_session [bare], a virtual X server on a free display with a small window manager
#   (bare: none, and a server kept up between clients), logged in $work; it exports DISPLAY
#   and sets x_server to the server's pid;
# - save_as NAME, a save through the program's "Save As" and its dialog.
work=$(mktemp -d)
pids=()
on_exit=()
session_signal=${session_signal:-TERM}

session_cleanup() {
  local step pid
  for step in "${on_exit[@]}"; do eval "$step" >/dev/null 2>&1 || true; done
  for pid in "${pids[@]}"; do kill -s "$session_signal" "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap session_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if declare -F fail_details >/dev/null; then fail_details >&2 || true; fi
  exit 1
}

isolate_session() {
  unset QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

start_x_session() {
  local bare=${1:-} options=()
  # Without a window manager the server resets when its last client leaves, and the next
  # client could not connect meanwhile: -noreset keeps it up.
  [ "$bare" != bare ] || options=(-noreset)
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp "${options[@]}" -screen 0 1024x768x24 2>"$work/xvfb.log" &
  x_server=$!
  pids+=("$x_server")
  exec 3>&-
  wait_until 30 test -s "$work/display" || true
  [ -s "$work/display" ] || fail "the virtual X server did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  [ "$bare" != bare ] || return 0
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}

# Runs the command given until it succeeds, for at most $1 seconds. Waits are bounded by
# time, not by a count of tries, so that a busy machine only makes them longer.
wait_until() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.05
  done
}

# Whether the program $app has ended: then no window of it will come.
app_ended() { [ -n "${app:-}" ] && ! kill -0 "$app" 2>/dev/null; }

# Prints the id of the visible window titled exactly Tarnwick once it is there; gives up when
# the program has ended (a second copy ends at once) or after 40 seconds.
wait_for_window() {
  local id limit=$((SECONDS + 40))
  while [ "$SECONDS" -lt "$limit" ]; do
    id=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && echo "$id" && return 0
    app_ended && return 1
    sleep 0.05
  done
  return 1
}

# Prints the id of a visible window of $app other than the main one, if there is one now.
visible_dialog() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    [ "$id" != "$window" ] && [ "$(xdotool getwindowname "$id" 2>/dev/null)" != Tarnwick ] &&
      echo "$id" && return 0
  done
  return 1
}

# Prints the id of a visible window of the program $app other than its main window $window:
# a dialog. Gives up when the program has ended or after 40 seconds.
wait_for_dialog() {
  local limit=$((SECONDS + 40))
  while [ "$SECONDS" -lt "$limit" ]; do
    visible_dialog && return 0
    app_ended && return 1
    sleep 0.05
  done
  return 1
}

# Saves through "Save As" of the program $app in its main window $window: clicks the button
# until the save dialog shows (a click while the button is still disabled, before a loaded
# text has reached the editor, does nothing), types the name $1 over the one offered and
# confirms with Return. Sets save_dialog to the dialog's id; fails when no dialog shows or
# the program ends as it opens.
save_as() {
  local _
  save_dialog=""
  for _ in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" 72 400 click 1
    save_dialog=$(wait_until 5 visible_dialog) && break
    app_ended && break
  done
  [ -n "$save_dialog" ] || fail "no save dialog appeared for $1"
  sleep 0.5
  ! app_ended || fail "the program ended when the save dialog opened"
  xdotool windowfocus --sync "$save_dialog" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# Waits up to $2 seconds for process $1 to end. Runs in the caller's shell, not a subshell,
# so that the caller can still collect the status with wait.
wait_for_end() {
  local limit=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.05
  done
}
