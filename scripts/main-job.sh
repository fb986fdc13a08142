#!/usr/bin/env bash
# The headless main job as a smoke test: the sample book written and exported to every target
# without a display, each output checked by the tool a store or reader would use. Runs on an
# existing build (scripts/build.sh first); everything goes into a scratch folder that is removed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tavlen="$here/build/app/tavlen"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" TAVLEN_CONFIG_DIR="$scratch/settings"
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY

fail() { echo "main job: $*" >&2; exit 1; }
title="Tavlen Demo - The Cartographer's Daughter"
folder="$scratch/books/$title"
book="$folder/$title.tavlen"

"$tavlen" --seed-demo-project "$scratch/books" >"$scratch/seed.out" || fail "the sample book could not be written"
grep -q '^Demo project ready:$' "$scratch/seed.out" || fail "no \"Demo project ready:\""
# poppler's tools read every PDF without a word on their error output.
quiet_poppler() {
  local said
  said=$(pdfinfo "$1" 2>&1 >/dev/null) || fail "pdfinfo cannot read $1"
  [ -z "$said" ] || fail "pdfinfo warns on $1: $said"
  said=$(pdftoppm -r 10 -f 1 -l 1 -png "$1" "$scratch/page" 2>&1 >/dev/null) || fail "pdftoppm cannot draw $1"
  [ -z "$said" ] || fail "pdftoppm warns on $1: $said"
}
for pdf in "$folder"/research/files/*.pdf; do quiet_poppler "$pdf"; done
[ "$(ls "$folder/research/files" | wc -l)" = 2 ] || fail "research/files does not hold two PDFs"
[ "$(ls "$folder/research/pages" | wc -l)" = 3 ] || fail "research/pages does not hold three pages"
[ -z "$(ls "$folder/research/images")" ] || fail "research/images is not empty"

q() { sqlite3 "$book" "$1"; }
draft="WITH RECURSIVE d(id) AS (SELECT id FROM documents WHERE system_role='draft' UNION ALL SELECT c.id FROM documents c JOIN d ON c.parent_id = d.id)"
expect() { [ "$(q "$2")" = "$3" ] || fail "$1: expected $3, found $(q "$2")"; }
expect parts "$draft SELECT COUNT(*) FROM documents WHERE doc_type='part' AND id IN (SELECT id FROM d)" 3
expect chapters "$draft SELECT COUNT(*) FROM documents WHERE doc_type='chapter' AND id IN (SELECT id FROM d)" 12
expect scenes "$draft SELECT COUNT(*) FROM documents WHERE doc_type='scene' AND id IN (SELECT id FROM d)" 12
expect notes "SELECT COUNT(*) FROM documents WHERE parent_id=(SELECT id FROM documents WHERE system_role='notes')" 4
expect trash "SELECT COUNT(*) FROM documents WHERE parent_id=(SELECT id FROM documents WHERE system_role='trash') AND original_parent_id=(SELECT id FROM documents WHERE system_role='draft')" 3
expect "codex entries" "SELECT COUNT(*) FROM codex_entries" 12
expect plotlines "SELECT COUNT(*) FROM timeline_plotlines" 4
expect events "SELECT COUNT(*), COUNT(plotline_id), COUNT(document_id) FROM timeline_events" "16|14|13"
expect bands "SELECT COUNT(*) FROM timeline_markers WHERE draw_band=1" 4
expect unit "SELECT value FROM project_metadata WHERE key='timeline_unit_label'" Day

if "$tavlen" --seed-demo-project "$scratch/books" >/dev/null 2>&1; then fail "a second run into the same folder was not refused"; fi
expect "codex entries after a second run" "SELECT COUNT(*) FROM codex_entries" 12

out="$scratch/out"
"$tavlen" --export-project "$book" "$out" generic apple kindle kobo docx pdf || fail "the export failed"
# EPUBCheck's Java machine and LibreOffice can die at their start on a busy machine, before they
# have read the file: a check whose report did not come to its end ("EPUBCheck completed"), or a
# conversion that made nothing, is run once more, and what it said goes with the failure.
epubcheck() {
  local said
  for _ in 1 2; do
    said=$(java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar /usr/share/java/epubcheck.jar "$1" 2>&1) && return 0
    case $said in *"EPUBCheck completed"*) break ;; esac
  done
  echo "$said" >&2
  return 1
}
for target in generic apple kindle kobo; do
  epubcheck "$out/$title - $target.epub" || fail "EPUBCheck rejects the $target EPUB"
done
qpdf --check "$out/$title.pdf" >/dev/null || fail "qpdf rejects the PDF"
quiet_poppler "$out/$title.pdf"
# The "emb" column is the fourth, found by the rule of dashes under the header.
pdffonts "$out/$title.pdf" | awk 'NR == 2 { for (i = 1; i <= length($0); i++) if (substr($0, i, 1) == "-" && (i == 1 || substr($0, i - 1, 1) == " ") && ++n == 4) col = i }
  NR > 2 { fonts++; if (substr($0, col, 3) != "yes") bad = 1 } END { exit (bad || !fonts) }' || fail "the PDF has fonts that are not embedded"
# LibreOffice on a profile of the job's own; one that died at its start is run once more, on a
# fresh profile.
for _ in 1 2; do
  soffice -env:UserInstallation="file://$scratch/office-profile" --headless --convert-to pdf \
    --outdir "$scratch/converted" "$out/$title.docx" >"$scratch/office.log" 2>&1 || true
  [ -f "$scratch/converted/$title.pdf" ] && break
  rm -rf "$scratch/office-profile"
done
[ -f "$scratch/converted/$title.pdf" ] || fail "LibreOffice made nothing of the DOCX: $(cat "$scratch/office.log")"
# The book's own title and author in all six files, as a reader's tools show them.
book_title="The Cartographer's Daughter" author="Wren Halloway"
for target in generic apple kindle kobo; do
  shown=$(unzip -p "$out/$title - $target.epub" '*.opf' | xmllint --xpath "concat(//*[local-name()='title'], '|', //*[local-name()='creator'])" -)
  [ "$shown" = "$book_title|$author" ] || fail "the $target EPUB names \"$shown\", not \"$book_title|$author\""
done
for printed in "$out/$title.pdf" "$scratch/converted/$title.pdf"; do
  info=$(pdfinfo "$printed")
  for wanted in "Title: *$book_title" "Author: *$author"; do
    grep -qx "$wanted" <<<"$info" || fail "$(basename "$printed") does not carry \"$wanted\""
  done
done
heads=$(pdftotext "$out/$title.pdf" -)
case "$heads" in *"The Cartographer’s Daughter"*) ;; *) fail "the PDF's running heads do not print the title" ;; esac
# The Markdown export of the book, imported into a new book, gives its Draft back in order.
# The answer line of the last call (event lines left out).
cmd() { "$here/build/app/tavlen-cmd" 2>/dev/null | grep -v '^{"event"' | tail -n 1; }
tree="WITH RECURSIVE t(id, path) AS (SELECT ?1, '' UNION ALL SELECT c.id, t.path || printf('%04d.', c.position) FROM documents c JOIN t ON c.parent_id = t.id) SELECT d.name FROM t JOIN documents d ON d.id = t.id WHERE t.path <> '' ORDER BY t.path"
draft_names=$(q "$(echo "$tree" | sed "s/?1/(SELECT id FROM documents WHERE system_role='draft')/")")
printf '%s\n' "{\"cmd\":\"open_project\",\"args\":{\"path\":\"$book\"}}" \
  "{\"cmd\":\"export_project_markdown\",\"args\":{\"destDir\":\"$scratch/markdown\"}}" | cmd | grep -q '^{"ok"' || fail "the Markdown export failed"
exported=$(ls -d "$scratch/markdown"/*/ | head -n 1)
answer=$(printf '%s\n' "{\"cmd\":\"create_project\",\"args\":{\"name\":\"Round Trip\",\"parentDir\":\"$scratch/books\"}}" \
  "{\"cmd\":\"import_markdown_manuscript\",\"args\":{\"path\":\"${exported%/}\"}}" | cmd)
folder_id=$(echo "$answer" | sed -n 's/^{"ok":"\([^"]*\)"}$/\1/p')
[ -n "$folder_id" ] || fail "the Markdown import failed: $answer"
[ "$(echo "$draft_names" | wc -l)" = 27 ] || fail "the Draft does not hold 27 documents"
back=$(sqlite3 "$scratch/books/Round Trip/Round Trip.tavlen" "$(echo "$tree" | sed "s/?1/'$folder_id'/")")
# Every title comes back as written, a colon in it too.
[ "$back" = "$draft_names" ] || fail "the imported Draft differs from the exported one"
echo "main job: the sample book was written, exported to every target and passed its checks, and came back through its Markdown export"
