#!/usr/bin/env bash
# Runs the end-to-end tests of the real window: starts a private X display (Xvfb) and
# WebKitWebDriver, runs the Node tests in e2e/, and stops both afterwards. Each test starts tavlen
# on a sandbox of its own (settings, application data, configuration and books folders).
# Expects a build in build/ (scripts/build.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/node-path.sh
. "$here/scripts/node-path.sh"
export TAVLEN_BIN="${TAVLEN_BIN:-$here/build/app/tavlen}"
export TAVLEN_E2E_OUTPUT="${TAVLEN_E2E_OUTPUT:-$here/build/e2e-output}"
[ -x "$TAVLEN_BIN" ] || { echo "No tavlen executable at $TAVLEN_BIN: build first." >&2; exit 1; }

# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlen-e2e-run.XXXXXX")
driver_pid=""
cleanup() {
  # A process ended by the signal answers 143 to wait; under set -e that must not become the
  # script's own exit status.
  if [ -n "$driver_pid" ]; then kill "$driver_pid" 2>/dev/null && wait "$driver_pid" 2>/dev/null || true; fi
  stop_xvfb
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

# Nothing of the tests reaches the user's own folders, even outside a test's own sandbox.
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" TAVLEN_CONFIG_DIR="$work/settings"
export XDG_RUNTIME_DIR="$work/runtime"
# The tests' sandboxes go inside the work folder too, so the clean-up removes any left behind.
export TMPDIR="$work"
# Where the X server's and the driver's output are, for the harness's report on a lost start.
export TAVLEN_E2E_WORK="$work"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$TAVLEN_CONFIG_DIR"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

start_xvfb "$work"
export DISPLAY="$xvfb_display"

# True once the driver started here listens on $port: a port another program holds (another run's
# driver, say) also answers connections, while this driver gives up on it and ends.
driver_listens() {
  local hex inode
  hex=$(printf '%04X' "$port")
  for inode in $(awk -v p=":$hex" '$2 ~ p"$" && $4 == "0A" { print $10 }' /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
    ls -l "/proc/$driver_pid/fd" 2>/dev/null | grep -qF "socket:[$inode]" && return 0
  done
  return 1
}
for _ in $(seq 5); do
  port=$((20000 + RANDOM % 20000))
  WebKitWebDriver --port="$port" >"$work/webdriver.log" 2>&1 &
  driver_pid=$!
  for _ in $(seq 600); do
    driver_listens && break
    kill -0 "$driver_pid" 2>/dev/null || break
    sleep 0.05
  done
  driver_listens && break
  kill "$driver_pid" 2>/dev/null && wait "$driver_pid" 2>/dev/null || true
  driver_pid=""
done
[ -n "$driver_pid" ] || { echo "WebKitWebDriver did not start: $(cat "$work/webdriver.log")" >&2; exit 1; }
export TAVLEN_WEBDRIVER_URL="http://127.0.0.1:$port"

mkdir -p "$TAVLEN_E2E_OUTPUT"
cd "$here/e2e"
# TAVLEN_E2E_TESTS names some test files (e.g. "binder.test.mjs") to run only those, and
# TAVLEN_E2E_NAME a pattern of the tests' names (e.g. "real mouse") to run only those that match.
# shellcheck disable=SC2086
node --test --test-concurrency=1 ${TAVLEN_E2E_NAME:+--test-name-pattern="$TAVLEN_E2E_NAME"} ${TAVLEN_E2E_TESTS:-./*.test.mjs}
