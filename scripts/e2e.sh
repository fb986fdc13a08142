#!/usr/bin/env bash
# Runs the end-to-end tests of the real window: the Node tests in e2e/, two files at a time where
# the machine has two cores or more (TAVLEN_E2E_JOBS tells otherwise), each file on a private X
# display (Xvfb) with WebKitWebDriver of its own, which end with it. Each test starts tavlen on a
# sandbox of its own (settings, application data, configuration and books folders).
# Expects a build in build/ (scripts/build.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/node-path.sh
. "$here/scripts/node-path.sh"
export TAVLEN_BIN="${TAVLEN_BIN:-$here/build/app/tavlen}"
export TAVLEN_E2E_OUTPUT="${TAVLEN_E2E_OUTPUT:-$here/build/e2e-output}"
[ -x "$TAVLEN_BIN" ] || { echo "No tavlen executable at $TAVLEN_BIN: build first." >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavlen-e2e-run.XXXXXX")
cleanup() {
  # Each test file's X server and drivers, by the process ids its harness noted, should the file's
  # process have died without ending them.
  local pid
  for pid in $(cat "$work"/display-*/pids 2>/dev/null); do
    grep -qaE 'Xvfb|WebKitWebDriver' "/proc/$pid/cmdline" 2>/dev/null && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

# Nothing of the tests reaches the user's own folders, even outside a test's own sandbox.
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" TAVLEN_CONFIG_DIR="$work/settings"
export XDG_RUNTIME_DIR="$work/runtime"
# The tests' sandboxes go inside the work folder too, so the clean-up removes any left behind.
export TMPDIR="$work"
# The test files' displays keep their folders inside it.
export TAVLEN_E2E_WORK="$work"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$TAVLEN_CONFIG_DIR"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# Each test file's harness starts an X display and drivers of its own (e2e/harness.mjs).
export TAVLEN_E2E_OWN_DISPLAY=1
# Two windows at once need a core each; on one core the files run one at a time.
jobs="${TAVLEN_E2E_JOBS:-$(($(nproc) >= 2 ? 2 : 1))}"

mkdir -p "$TAVLEN_E2E_OUTPUT"
cd "$here/e2e"
# TAVLEN_E2E_TESTS names some test files (e.g. "binder.test.mjs") to run only those, and
# TAVLEN_E2E_NAME a pattern of the tests' names (e.g. "real mouse") to run only those that match.
# shellcheck disable=SC2086
node --test --test-concurrency="$jobs" ${TAVLEN_E2E_NAME:+--test-name-pattern="$TAVLEN_E2E_NAME"} ${TAVLEN_E2E_TESTS:-./*.test.mjs}
