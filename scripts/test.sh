#!/usr/bin/env bash
# Installs, builds, and runs every test: the C++ tests, the interface units and the end-to-end tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The tests see the service's features on an address under ".test", which never resolves, so
# nothing reaches the internet; the tests that talk to a service run a server of their own.
TAVLEN_SERVICE_URL="${TAVLEN_SERVICE_URL-https://service.tavlen.test}" bash "$here/scripts/build.sh"
status=0
ctest --test-dir "$here/build" --output-on-failure -j "$(nproc)" || status=1
bash "$here/scripts/main-job.sh" || status=1
if [ -f "$here/ui/package.json" ] && grep -q '"test"' "$here/ui/package.json"; then
  (cd "$here/ui" && npm test --silent) || status=1
fi
if [ -x "$here/scripts/e2e.sh" ]; then
  bash "$here/scripts/e2e.sh" || status=1
fi
exit $status
