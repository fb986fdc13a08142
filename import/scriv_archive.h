// A zipped Scrivener project read into plain records: the binder text, and for every binder item
// its texts, style list, comments and picture found under "Files/Data/{uuid}/", checked against
// the sizes the archive's directory records before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "common/zip_archive.h"
#include "import/internal/import_limits.h"
#include "import/scriv_paragraphs.h"

namespace tavlen::import {

// The binder and each text of an item are read whole; no real one comes near this.
inline constexpr std::uint64_t kMaxScrivText = kImportLimits.scriv.member_bytes;
// The texts and pictures of a project are held in memory together until they are converted.
inline constexpr std::uint64_t kMaxScrivHeld = kImportLimits.scriv_held_bytes;
// Everything the import reads, research files included (those are copied one at a time).
inline constexpr std::uint64_t kMaxScrivUnpacked = kImportLimits.scriv.unpacked_bytes;

// The content file of an item that is no text (a PDF, a picture, a web archive): read only when
// it is stored.
struct ScrivContentFile {
  std::string extension;  // the name after "content.", lower-cased
  std::size_t entry = 0;  // its index in the archive
  std::uint64_t size = 0; // unpacked, as the archive's directory records it
};

// What the import knows of one binder item's files.
struct ScrivDocData {
  std::vector<std::string> paragraph_types;  // entry N: the node type of paragraph style N
  std::optional<std::string> content;        // "content.rtf"
  std::optional<std::string> notes;          // "notes.rtf"
  std::optional<std::string> synopsis;       // "synopsis.rtf", else "synopsis.txt"
  bool synopsis_is_text = false;             // the synopsis came from "synopsis.txt"
  std::optional<ScrivContentFile> content_file;
  std::unordered_map<std::string, std::string> comments;  // comment id -> text
  std::vector<std::string> comment_order;                 // the ids in the order the file gives
};

// Item files by the item's uuid.
using ScrivItemFiles = std::unordered_map<std::string, ScrivDocData>;

// A project as the archive holds it.
struct ScrivProject {
  std::string binder;      // the ".scrivx" text
  ScrivItemFiles items;
  ScrivPictures pictures;  // the picture content files, by item uuid
};

// Finds the binder (the first ".scrivx" in archive order that is not a "._" copy) and reads the
// item files of its folder: "Files/Data/{uuid}/" as Scrivener 3 keeps them, or "Files/Docs/{id}..."
// as Scrivener 2 did. Fails with "No .scrivx manifest found in archive", with a sentence
// when the recorded sizes pass the limits above, or with the archive reader's text when an
// entry that is used cannot be read; a text that must be UTF-8 and is not fails as well.
Result<ScrivProject> read_scriv_archive(const ZipReader& zip);

// Style id -> name from "Files/styles.xml": every "Style" element with an "ID" and a "Name".
// Never fails; what came before an XML error is kept.
std::map<std::string, std::string> parse_style_names(std::string_view xml);

// The node types of an item's paragraph styles from its "content.styles": an XML property list
// (an array of dicts, each naming its style by "ID", "StyleID" or "_uniqueID") or a list of ids
// separated by ","; an id without a name gives "paragraph". Never fails.
std::vector<std::string> parse_doc_styles(std::string_view styles, const std::map<std::string, std::string>& style_names);

// The comments of "comments.xml" or "content.comments": the text of each "Comment" by its "ID",
// held in its "Text" or, as Scrivener 3 writes it, as RTF in the element itself (read as plain
// text); a later one replacing an earlier one. Never fails.
void parse_scriv_comments(std::string_view bytes, ScrivDocData& into);

}  // namespace tavlen::import
