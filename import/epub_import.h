// Reading an EPUB book into an import plan: its package document, each spine file typed as front
// or back matter or split into chapters, all under one new folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "common/zip_archive.h"
#include "import/epub_nav.h"
#include "import/import_plan.h"
#include "import/internal/import_limits.h"

namespace tavlen::import {

// No member of a real book comes near this; a chapter larger than this refuses the import, another
// member counts as unreadable (a ZIP bomb claims gigabytes in a few kilobytes).
inline constexpr std::uint64_t kMaxEpubEntrySize = kImportLimits.epub.member_bytes;
// Members are read while the sizes their directory records stay within this in all.
inline constexpr std::uint64_t kMaxEpubUnpacked = kImportLimits.epub.unpacked_bytes;
// A book with more documents than this is refused before anything is written.
inline constexpr std::size_t kMaxEpubDocuments = kImportLimits.documents;

// What a package document says of its book.
struct EpubPackage {
  std::vector<std::string> spine;                        // idrefs in reading order, repeats kept
  std::string title;                                     // empty when it has none
  std::optional<std::string> ncx_id;                     // the manifest id of the NCX
  std::optional<std::string> nav_id;                     // the manifest id of the navigation document
  std::unordered_map<std::string, std::string> manifest; // id -> href, percent-decoded once
  std::unordered_map<std::string, std::string> guide;    // href (before "#", decoded) -> type
  std::unordered_map<std::string, std::string> media_types;  // id -> media type, as written
  std::unordered_map<std::string, std::string> fallbacks;    // id -> the id of its fallback item
};

// Reads a package document; never fails: an XML error keeps what came before it. Elements are
// known by namespace and local name, written with any prefix or none ("opf:item", "item",
// "dc:title"); attribute values are taken as written.
EpubPackage epub_parse_opf(std::string_view opf);

// One readable spine file.
struct EpubSpineFile {
  std::string path;   // inside the archive, "." and ".." resolved, without its fragment
  std::string title;  // from the navigation, the page's title element or the file's name
  std::string html;   // the member's text in UTF-8, decoded from the encoding it is written in
  bool picture = false;  // a page that is a picture (PNG, JPEG, SVG ...), not a content document
};

// The file's own epub:type: the body's, else that of the first "div", "section" or "article"
// after it; none without one.
std::optional<std::string> epub_body_type(std::string_view html);

// The titles whose headings held notes, and how many each: the notes stay in the text.
using EpubTitleNotes = std::vector<std::pair<std::string, std::size_t>>;

// Appends the documents of one spine file: one front- or back-matter page when the guide type,
// the epub:type, the first heading, the file's title or question-and-answer content names a
// type, else its chapters, split at level-1 headings when it has two or more, else at level-2
// headings when it has two or more and no level-1 heading. Headings with nothing between them
// form one title, which the chapter after them takes, its own heading kept at its top.
void epub_chapters_of(const EpubSpineFile& file, std::vector<TiptapNode> blocks,
                      const std::optional<std::string>& guide_type, std::vector<EpubChap>& out,
                      EpubTitleNotes* title_notes = nullptr);

// Plans the EPUB in `zip` as a new folder, named by the book's title (else "Imported {UTC
// %Y-%m-%d %H:%M}"), appended to `parent_id`, and answers the folder's id. A picture in the
// spine is a page of its own that holds it. Without `options.pictures` pictures are left out. A
// chapter past kMaxEpubEntrySize or a book past kMaxEpubUnpacked refuses the import with a
// sentence naming the limit; so does a book that would bring in no word and no picture. A
// chapter that cannot be read is named in the folder's notes; when none can be, the refusal names
// them.
Result<std::string> plan_epub(const ZipReader& zip, const std::string& parent_id, const ReadOptions& options,
                              ImportPlan& plan);

}  // namespace tavlen::import
