#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine: Debian packages, then the npm packages of ui/, engine/ and fonts/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

want=$(grep -v '^#' "$here/scripts/debian-packages.txt" | grep -v '^$')
missing=()
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine's Node.js may come with its own npm; Debian's npm would clash with it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

for dir in ui engine fonts; do
  if [ -f "$here/$dir/package-lock.json" ]; then
    stamp="$here/$dir/node_modules/.lock-stamp"
    sum=$(sha256sum "$here/$dir/package-lock.json" | cut -d' ' -f1)
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$sum" ]; then
      echo "Installing npm packages of $dir/"
      (cd "$here/$dir" && npm ci --no-audit --no-fund --loglevel=error)
      echo "$sum" > "$stamp"
    fi
  fi
done
