#!/usr/bin/env bash
# Installs, builds and starts the application; arguments go to it (for example a project path).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh"
exec "$here/build/app/tavlen" "$@"
