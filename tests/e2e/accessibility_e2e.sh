#!/usr/bin/env bash
# What a screen reader reads of the real program's main window, through the accessibility
# bus (AT-SPI) of a session of its own on a virtual X server: the window is a frame named
# with its title, each control has its role and its caption without the padding, and "..."
# says what it does.
set -euo pipefail
# shellcheck source=tests/session.sh
source "$(dirname "$0")/../session.sh"

reader=$(dirname "$(realpath "$0")")/read_main_window.py

fail_details() {
  if [ -s "$work/out.log" ]; then
    echo "--- the program's output:"
    tail -n 40 "$work/out.log"
  fi
  if [ -s "$work/dbus.log" ]; then
    echo "--- the buses' output:"
    tail -n 20 "$work/dbus.log"
  fi
}

isolate_session
# The copy has a name of its own, so that no other copy of the program running on this
# machine makes its single-copy guard end it.
mkdir "$work/bin"
program=$work/bin/tarnwick-a11y-$$
cp "$(realpath "$1")" "$program"

start_x_session bare

# A session bus of our own: the program and the reader find the accessibility bus through
# it, which it starts on their first question; both end with it.
exec 3>"$work/bus"
dbus-daemon --session --nofork --nopidfile --print-address=3 >"$work/dbus.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_until 30 test -s "$work/bus" || fail "no session bus started: $(cat "$work/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")

# Debian's own Python, which the pyatspi package is for.
status=0
/usr/bin/python3 "$reader" "$app" 40 >"$work/read.log" 2>&1 || status=$?
cat "$work/read.log"
[ "$status" -eq 0 ] || fail "the main window does not read as it should (status $status)"
echo "accessibility_e2e: every check passed"
