# Sourced by the scripts that drive a program on X. start_x_session starts a virtual X
# server on a free display and a small window manager, records both in the caller's pids
# array, keeps their logs in the caller's $work folder, and exports DISPLAY.
start_x_session() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 2>"$work/xvfb.log" &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n 1 "$work/display")"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}
