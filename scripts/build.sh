#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into build/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$here" -B "$here/build" -G Ninja -DTAVLEN_WERROR=$werror >/dev/null
cmake --build "$here/build" -j "${TAVLEN_JOBS:-$(nproc)}"
