#!/usr/bin/env bash
# Stages the hyphenation patterns of the interface's dictionary languages from Debian's hyphen-*
# packages into one folder, each converted to UTF-8 (libhyphen reads the charset from line 1).
# Usage: stage_hyphenation.sh <source folder> <target folder>
set -euo pipefail
src=$1
dst=$2
mkdir -p "$dst"
# staged name : Debian file
for pair in en_us:en_US en:en_US en_gb:en_GB en_au:en_GB es:es_ES de:de_DE fr:fr_FR it:it_IT \
            nl:nl_NL pt:pt_PT sv:sv_SE nb:nb_NO pl:pl_PL; do
  name=${pair%%:*}
  file="$src/hyph_${pair#*:}.dic"
  [ -f "$file" ] || { echo "missing hyphenation patterns: $file" >&2; exit 1; }
  charset=$(head -n 1 "$file" | tr -d '\r' | tr -d ' ')
  out="$dst/hyph_$name.dic"
  if [ "$charset" = "UTF-8" ]; then
    cp -L "$file" "$out"
  else
    { echo "UTF-8"; tail -n +2 "$file" | iconv -f "$charset" -t UTF-8; } > "$out"
  fi
done
# Each package's licence beside its patterns.
for doc in /usr/share/doc/hyphen-*/copyright; do
  [ -f "$doc" ] && cp "$doc" "$dst/$(basename "$(dirname "$doc")").copyright"
done
exit 0
