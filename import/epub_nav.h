// Around an EPUB's chapters: percent escapes of its references, chapter titles from its NCX or
// navigation document, stub chapters folded into the next one, and its pictures found and stored
// once each.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/tiptap.h"
#include "import/imported_pictures.h"

namespace tavlen::import {

using document::TiptapNode;

// A path inside the archive to a chapter title.
using EpubTitleMap = std::unordered_map<std::string, std::string>;

// One future document of an EPUB import.
struct EpubChap {
  std::string title;                // the document's name
  std::string synopsis;             // always empty here
  std::string doc_type;             // "chapter" for an ordinary chapter
  std::vector<TiptapNode> content;  // its top-level blocks
  std::size_t title_parts = 1;      // how many headings standing alone joined into `title`
};

// The archive's pictures, each read and stored the first time a page shows it, so a picture
// shown twice is read once and one never shown is never read.
struct EpubPictureMap {
  std::unordered_set<std::string> names;  // picture members by their stored names
  // The bytes of a member; none when it cannot be read (or would pass the import's budget).
  std::function<std::optional<std::string>(const std::string& name)> read;
  PictureBag* bag = nullptr;  // the import's pictures; none: pictures are left out
  std::unordered_map<std::string, std::optional<SavedImage>> stored;  // by member, failures too
};

// Decodes "%XX" escapes; answers the input unchanged when the decoded bytes are not UTF-8.
std::string epub_percent_decode(std::string_view text);

// "a/./b/../c" -> "a/c": empty and "." segments dropped, ".." removing the one before it. None
// when a ".." climbs above the top.
std::optional<std::string> epub_normalize_path(std::string_view path);

// Chapter titles of an EPUB 2 NCX: each navPoint's label under its content's src (cut at "#",
// kept as written, "." and ".." resolved), prefixed with `base` + "/" when `base` is not empty.
// A part holding chapters gets its own entry. Names compare exactly ("ncx:navPoint" is not
// read); an XML error keeps the entries before it.
EpubTitleMap epub_parse_ncx_titles(std::string_view ncx, std::string_view base);

// Chapter titles of an EPUB 3 navigation document: the links of its first "nav" whose type
// names "toc", hrefs percent-decoded, keyed as for the NCX.
EpubTitleMap epub_parse_nav_doc_titles(std::string_view nav, std::string_view base);

// Whether a chapter is a stub: of type "chapter", its title and nothing else (no words, no
// picture; empty paragraphs and scene breaks at most), as a book's page that only opens the
// chapter after it. A chapter of one short paragraph keeps its title.
bool epub_is_stub(const EpubChap& chapter);

// The most titles with nothing between them that join into one title (a label, a numeral, a
// title and a subtitle); a longer run is no title but pages of their own.
inline constexpr std::size_t kEpubMaxTitleParts = 4;

// Title parts joined as a heading group reads them: ": " between two, or a space after a part
// that ends in ".", ":", ";", "!" or "?" ("Chapter Two: What is cancer?").
std::string epub_joined_title(const std::vector<std::string>& parts);

// Folds each run of stub chapters into the chapter after it; a stub before front or back
// matter, or at the end, stays. A stub that holds no block at all is a title standing alone (a
// part's page, the numeral of a heading group written in a file of its own): its title joins
// the title of the chapter it opens, as a heading group does ("Part One: The Harbour"). A stub
// of blank paragraphs or scene breaks gives only those, as its title may be a file's name.
std::vector<EpubChap> epub_merge_stubs(std::vector<EpubChap> chapters);

// The "image" node of a picture reference (already percent-decoded) made in a page of the
// folder `folder`: the first candidate path the map holds (the reference, the reference under
// the folder with "." and ".." resolved, then unresolved, then without a leading "/") is stored
// through `save_image_bytes`; none when no candidate is found or it cannot be stored.
std::optional<TiptapNode> epub_resolve_image(std::string_view reference, std::string_view folder,
                                             EpubPictureMap& pictures);

}  // namespace tavlen::import
