// The RTF reader of the Scrivener import: paragraphs of inline nodes (runs with their marks, hard
// breaks, pictures, footnotes), the list items among them and the comments anchored in them,
// read in one pass over any bytes; its plain text for notes and synopses; and the character
// styles of a style sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/tiptap.h"
#include "import/imported_pictures.h"

namespace tavlen::import {

using document::TiptapMark;
using document::TiptapNode;

// Groups nest at most this deep; a "{" deeper than that saves no formatting of its own, so that
// the saved states stay few whatever a file holds: its text is read in the formatting around it.
inline constexpr std::size_t kMaxRtfGroups = 10'000;

// The character formatting in force.
struct RtfFormat {
  std::int32_t style = 0;  // the character style number ("\cs")
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  std::int32_t fallback = 1;  // the characters after a "\u" that stand in for it ("\uc"), skipped
};

// The comments of a Scrivener text: their texts by key, and what the reader and the paragraph
// mapping leave in it.
struct RtfCommentContext {
  explicit RtfCommentContext(const std::unordered_map<std::string, std::string>& comment_texts)
      : texts(comment_texts) {}

  const std::unordered_map<std::string, std::string>& texts;  // comment key -> comment text
  std::unordered_set<std::string> anchored_keys;              // every key whose comment marks words
  std::vector<std::pair<std::string, std::string>> anchored;  // (comment id, text), closing order
};

// Where the pictures of a text go: the import's pictures.
using RtfPictures = PictureBag;

// A paragraph that its list numbering ("\listtext") shows to be a list item.
struct RtfListItem {
  bool ordered = false;     // numbered, else bulleted
  std::uint64_t level = 0;  // "\ilvl", 0 for the outermost
  bool operator==(const RtfListItem&) const = default;
};

struct RtfParseResult {
  std::vector<std::vector<TiptapNode>> paragraphs;
  std::vector<std::optional<RtfListItem>> list_items;  // one per paragraph
  std::vector<std::pair<std::string, std::string>> comments;  // (comment id, text), closing order
};

// Reads RTF bytes (UTF-8, invalid sequences replaced) into paragraphs, one more than the
// paragraph ends read; a table row is one paragraph, its cells apart by tabs. Never fails: what
// cannot be read is left out. Without `pictures` no picture is stored. A bookmark or field whose
// comment has no text (none in `comments`, or no `comments`) marks no run: a mark whose comment
// is nowhere could never be resolved from the text.
RtfParseResult rtf_to_inline_paragraphs(std::string_view rtf, RtfPictures* pictures,
                                        RtfCommentContext* comments);

// The lines of the paragraphs' texts (a hard break ends one too), each trimmed, the empty ones
// left out, joined with "\n"; no pictures are stored.
std::string rtf_to_plain_text(std::string_view rtf);

// The picture of a "\pict" group whose control word ended just before `start` (the group at
// `depth`): an image node when its data could be stored, and the characters read through the
// group's closing brace.
std::pair<std::optional<TiptapNode>, std::size_t> extract_pict_group(std::u32string_view chars, std::size_t start,
                                                                       std::int64_t depth, RtfPictures* pictures);

// The character styles ("\cs N name;") of a style sheet read from `start` inside its group at
// `depth`, up to the group's closing brace: number to name.
std::unordered_map<std::uint32_t, std::string> parse_stylesheet_cs(std::u32string_view chars, std::size_t start,
                                                                  std::int64_t depth);

// The numbers of the styles named "annotation", "inline annotation" or "scrivener annotation"
// (any case, white space around ignored).
std::unordered_set<std::uint32_t> annotation_styles(const std::unordered_map<std::uint32_t, std::string>& styles);

// The marks of a run: bold, italic, underline, strike, annotation, then one comment mark for the
// innermost open comment.
std::vector<TiptapMark> build_marks(const RtfFormat& format, bool annotation, const std::vector<std::string>& open_comments);

}  // namespace tavlen::import
