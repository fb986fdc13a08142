#!/usr/bin/env bash
# Runs bench/bench_typing.mjs on a private X display of its own (the harness starts its own
# WebKitWebDriver), in a scratch home so that nothing of the user's folders is touched:
#   bash bench/bench_typing.sh [rounds]
#   bash scripts/under-load.sh bash bench/bench_typing.sh 3
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/node-path.sh
. "$here/scripts/node-path.sh"
export TAVLEN_BIN="${TAVLEN_BIN:-$here/build/app/tavlen}"
export TAVLEN_E2E_OUTPUT="${TAVLEN_E2E_OUTPUT:-$here/build/e2e-output}"
# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlen-bench-typing.XXXXXX")
cleanup() {
  stop_xvfb
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" TAVLEN_CONFIG_DIR="$work/settings" XDG_RUNTIME_DIR="$work/runtime"
export TMPDIR="$work" TAVLEN_E2E_WORK="$work"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$TAVLEN_CONFIG_DIR"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
start_xvfb "$work"
export DISPLAY="$xvfb_display"
mkdir -p "$TAVLEN_E2E_OUTPUT"
node "$here/bench/bench_typing.mjs" "$@"
