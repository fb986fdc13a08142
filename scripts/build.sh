#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
# CI builds with warnings as errors and without the benchmarks, which no test runs.
werror=OFF bench=ON
[ "${CI:-}" = "true" ] && werror=ON bench=OFF
# The sharing and report service's address comes from TAVLEN_SERVICE_URL (none when unset), and
# the update service's public key from TAVLEN_UPDATE_PUBLIC_KEY, so a build made for the tests and
# one made to run never keep each other's.
cmake -S "$here" -B "$here/build" -G Ninja -DTAVLEN_WERROR=$werror -DTAVLEN_BENCH=$bench \
  -DTAVLEN_SERVICE_URL="${TAVLEN_SERVICE_URL-}" -DTAVLEN_COMMUNITY_URL="${TAVLEN_COMMUNITY_URL-}" \
  -DTAVLEN_UPDATE_PUBLIC_KEY="${TAVLEN_UPDATE_PUBLIC_KEY-}" >/dev/null
cmake --build "$here/build" -j "${TAVLEN_JOBS:-$(nproc)}"
