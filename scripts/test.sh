#!/usr/bin/env bash
# Installs, builds, and runs every test: the C++ tests, the picture layer built without its
# trampolines, the interface units and the end-to-end tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The tests see the service's features on an address under ".test", which never resolves, so
# nothing reaches the internet; the tests that talk to a service run a server of their own.
TAVLEN_SERVICE_URL="${TAVLEN_SERVICE_URL-https://service.tavlen.test}" bash "$here/scripts/build.sh"
# Node.js for the interface's tests: the one the set-up installed when the machine's is too old.
# shellcheck source=scripts/node-path.sh
. "$here/scripts/node-path.sh"
status=0
# The C++ tests that need a display (labelled "display") run on a private one, the rest on none,
# as the tool modes and tavlen-cmd run.
# shellcheck source=scripts/xvfb.sh
. "$here/scripts/xvfb.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlen-test-run.XXXXXX")
trap 'stop_xvfb; rm -rf "$work"' EXIT
(unset DISPLAY WAYLAND_DISPLAY; ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)" -LE display) || status=1
if start_xvfb "$work"; then
  (unset WAYLAND_DISPLAY; DISPLAY="$xvfb_display" ctest --test-dir "$here/build" --output-on-failure -L display) || status=1
  stop_xvfb
else
  status=1
fi
bash "$here/scripts/pictures-direct.sh" || status=1
bash "$here/scripts/main-job.sh" || status=1
if [ -f "$here/ui/package.json" ] && grep -q '"test"' "$here/ui/package.json"; then
  (cd "$here/ui" && npm test --silent) || status=1
fi
if [ -x "$here/scripts/e2e.sh" ]; then
  bash "$here/scripts/e2e.sh" || status=1
fi
exit $status
