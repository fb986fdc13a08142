#!/usr/bin/env bash
# The desktop integration as a user's desktop sees it: the desktop files installed with
# `cmake --install --prefix` into a scratch data home, the entry checked with
# desktop-file-validate, and the file type and its default application asked of xdg-mime there;
# and the entry's Exec line for a prefix whose path needs quoting. Argument: the build folder.
set -euo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavlen-desktop.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/local"
fail() { echo "FAIL: $*" >&2; exit 1; }
install_into() {
  local log
  log=$(cmake --install "$build" --prefix "$1" --component desktop 2>&1) || fail "cmake --install: $log"
}

install_into "$prefix"
entry="$prefix/share/applications/tavlen.desktop"
for file in "$entry" "$prefix/share/mime/packages/tavlen.xml" \
    "$prefix/share/icons/hicolor/scalable/apps/tavlen.svg" \
    "$prefix/share/icons/hicolor/256x256/apps/tavlen.png"; do
  [ -f "$file" ] || fail "not installed: $file"
done
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qxF "Exec=$prefix/bin/tavlen %f" "$entry" || fail "Exec line: $(grep '^Exec=' "$entry")"
grep -qxF "MimeType=application/x-tavlen;" "$entry" || fail "no MimeType line"
[ "$(file --brief --mime-type "$prefix/share/icons/hicolor/256x256/apps/tavlen.png")" = image/png ] ||
  fail "the 256-pixel icon is no PNG"
file "$prefix/share/icons/hicolor/256x256/apps/tavlen.png" | grep -q '256 x 256' ||
  fail "the PNG icon is not 256 by 256"

# The install step refreshed the prefix's caches itself.
[ -f "$prefix/share/mime/mime.cache" ] || fail "the install did not update the MIME database"
[ -f "$prefix/share/applications/mimeinfo.cache" ] || fail "the install did not update the entries by type"

# The desktop as a session would ask it, with nothing of the machine's user in the way.
export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME="$scratch/config"
export HOME="$scratch/home" XDG_CURRENT_DESKTOP=X-Generic
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
sqlite3 "$scratch/book.tavlen" 'CREATE TABLE t (x);'
sqlite3 "$scratch/notes" 'CREATE TABLE t (x);'
cp "$scratch/book.tavlen" "$scratch/copy.sqlite3"
cp "$scratch/book.tavlen" "$scratch/SHOUT.TAVLEN"
printf 'not a database\n' >"$scratch/plain.txt"
check_type() {
  local got
  got=$(cd "$scratch" && xdg-mime query filetype "$1")
  [ "$got" = "$2" ] || fail "xdg-mime query filetype $1 answered '$got', not '$2'"
}
check_type book.tavlen application/x-tavlen
# Other SQLite files keep their own type: the book's magic stands below the database's.
check_type notes application/vnd.sqlite3
check_type copy.sqlite3 application/vnd.sqlite3
check_type plain.txt text/plain
# Tavlen opens only "*.tavlen" given on its command line, so a file manager (GIO reads the glob's
# case; xdg-mime's generic tool does not) offers it no other case.
gio_type() { (cd "$scratch" && GIO_USE_VFS=local gio info "$1" | sed -n 's/^ *standard::content-type: //p'); }
[ "$(gio_type book.tavlen)" = application/x-tavlen ] || fail "gio: book.tavlen is $(gio_type book.tavlen)"
[ "$(gio_type SHOUT.TAVLEN)" = application/vnd.sqlite3 ] || fail "gio: SHOUT.TAVLEN is $(gio_type SHOUT.TAVLEN)"
default=$(xdg-mime query default application/x-tavlen)
[ "$default" = tavlen.desktop ] || fail "xdg-mime query default answered '$default'"

# A prefix with a space, a dollar and a percent sign: the Exec line quotes and escapes the path.
odd="$scratch/my \$apps 100%"
install_into "$odd"
desktop-file-validate "$odd/share/applications/tavlen.desktop" || fail "desktop-file-validate refused the quoted entry"
exec_line=$(grep '^Exec=' "$odd/share/applications/tavlen.desktop")
[ "$exec_line" = "Exec=\"$scratch/my \\\\\$apps 100%%/bin/tavlen\" %f" ] || fail "quoted Exec line: $exec_line"
echo "desktop integration: ok"
