# Sourced by the test scripts: start_xvfb WORK starts a private X display (Xvfb) whose log goes to
# WORK/xvfb.log, and sets xvfb_display to its name (":3") and xvfb_pid; stop_xvfb ends it.
# Xvfb picks a free display itself and writes its number to the descriptor given, so runs started
# at the same moment never race for one.
xvfb_pid=""
xvfb_display=""
start_xvfb() {
  local work=$1 display=""
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    display=$(tr -dc '0-9' 2>/dev/null <"$work/display" || true)
    [ -n "$display" ] && [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.05
  done
  [ -n "$display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; return 1; }
  xvfb_display=":$display"
}
# A process ended by the signal answers 143 to wait; under set -e that must not become the
# script's own exit status.
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}
