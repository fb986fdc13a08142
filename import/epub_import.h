// Importing an EPUB book: its package document, each spine file typed as front or back matter or
// split into chapters, and the whole book written into a new folder in one transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "import/epub_nav.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::import {

// No member of a real book comes near this; a larger one counts as unreadable (a ZIP bomb claims
// gigabytes in a few kilobytes).
inline constexpr std::uint64_t kMaxEpubEntrySize = 128ull << 20;
// Members are read while the sizes their directory records stay within this in all.
inline constexpr std::uint64_t kMaxEpubUnpacked = 512ull << 20;
// A book with more documents than this is refused before anything is written.
inline constexpr std::size_t kMaxEpubDocuments = 100'000;

// What a package document says of its book.
struct EpubPackage {
  std::vector<std::string> spine;                        // idrefs in reading order, repeats kept
  std::string title;                                     // empty when it has none
  std::optional<std::string> ncx_id;                     // the manifest id of the NCX
  std::optional<std::string> nav_id;                     // the manifest id of the navigation document
  std::unordered_map<std::string, std::string> manifest; // id -> href, percent-decoded once
  std::unordered_map<std::string, std::string> guide;    // href (before "#", decoded) -> type
};

// Reads a package document; never fails: an XML error keeps what came before it. Names compare
// exactly ("item", "dc:title" or "title"), attribute values are taken as written.
EpubPackage epub_parse_opf(std::string_view opf);

// One readable spine file.
struct EpubSpineFile {
  std::string path;   // inside the archive, "." and ".." resolved, without its fragment
  std::string title;  // from the navigation, the page's title element or the file's name
  std::string html;   // empty when the member is not UTF-8
};

// The file's own epub:type: the body's, else that of the first "div", "section" or "article"
// after it; none without one.
std::optional<std::string> epub_body_type(std::string_view html);

// Appends the documents of one spine file: one front- or back-matter page when the guide type,
// the epub:type, the first heading, the file's title or question-and-answer content names a
// type, else its chapters, split at level-1 headings when it has two or more, else at level-2
// headings when it has two or more and no level-1 heading.
void epub_chapters_of(const EpubSpineFile& file, std::vector<TiptapNode> blocks,
                      const std::optional<std::string>& guide_type, std::vector<EpubChap>& out);

// Imports the EPUB at `path` into a new folder, named by the book's title (else "Imported {UTC
// %Y-%m-%d %H:%M}"), appended to `parent_id`, and answers the folder's id. Everything is read
// and converted first, then written in one transaction; on failure nothing of the import stays
// (pictures that other documents show are kept) and the reason is answered. Without
// `images_dir` pictures are left out.
Result<std::string> ingest_epub(const std::filesystem::path& path, project::Database& db,
                                const project::Services& services, const std::string& parent_id,
                                const std::optional<std::filesystem::path>& images_dir);

}  // namespace tavlen::import
