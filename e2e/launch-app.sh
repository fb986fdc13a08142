#!/bin/sh
# Starts tavlen for an end-to-end test inside its sandbox, as WebKitWebDriver's browser binary:
# launch-app.sh SANDBOX INSTANCE TAVLEN [tavlen's arguments...]. Keeps the process id, exit status
# and output in the sandbox as INSTANCE.pid, INSTANCE.status and INSTANCE.log, so that a test can
# wait for the application to end and read how it ended. INSTANCE.env, when the test wrote one,
# adds environment variables.
sandbox=$1
instance=$2
program=$3
shift 3
export HOME="$sandbox/home"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_CACHE_HOME="$sandbox/cache"
export TAVLEN_CONFIG_DIR="$sandbox/settings"
# Variables a test sets for this instance only (startApp's `env`), one "export NAME=value" a line.
if [ -f "$sandbox/$instance.env" ]; then
  . "$sandbox/$instance.env"
fi
"$program" "$@" >>"$sandbox/$instance.log" 2>&1 &
child=$!
echo "$child" >"$sandbox/$instance.pid"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
wait "$child"
status=$?
# A trapped signal interrupts the first wait; wait again for the real status.
if kill -0 "$child" 2>/dev/null; then
  wait "$child"
  status=$?
fi
echo "$status" >"$sandbox/$instance.status"
exit "$status"
