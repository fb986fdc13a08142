#!/bin/sh
# Starts tavlen for an end-to-end test inside its sandbox, as WebKitWebDriver's browser binary:
# launch-app.sh SANDBOX TAVLEN [tavlen's arguments...]. Keeps the process id and exit status in
# the sandbox so that a test can wait for the application to end and read how it ended.
sandbox=$1
program=$2
shift 2
export HOME="$sandbox/home"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache"
export TAVLEN_CONFIG_DIR="$sandbox/settings"
"$program" "$@" >>"$sandbox/app.log" 2>&1 &
child=$!
echo "$child" >"$sandbox/app.pid"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"
status=$?
# A trapped signal interrupts the first wait; wait again for the real status.
if kill -0 "$child" 2>/dev/null; then
  wait "$child"
  status=$?
fi
echo "$status" >"$sandbox/app.status"
exit "$status"
