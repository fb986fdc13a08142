// Markdown to document conversion: the note-vault passes, one CommonMark parse with footnotes,
// tables, strikethrough and task lists, the block and inline converters over its events, the
// picture index of an imported folder, and the decoding of escaped relative addresses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/tiptap.h"
#include "import/imported_pictures.h"
#include "import/internal/import_limits.h"
#include "import/internal/percent_escapes.h"
#include "import/internal/text_budget.h"

namespace tavlen::import {

using document::TiptapDoc;
using document::TiptapMark;
using document::TiptapNode;

// Quotes, lists and list items nest at most this deep; deeper ones add no level of their own and
// their content joins the deepest level. It keeps the converters' recursion shallow and every
// stored body far inside the document reader's nesting limit, whatever a file holds.
inline constexpr int kMaxMdContainers = kImportLimits.nested_blocks;
// A picture file larger than this is not read.
inline constexpr std::uintmax_t kMaxMdPictureBytes = 64ull << 20;

// Lower-cased file name (ASCII letters only) to the path of a picture file of an imported folder.
using MdImageIndex = std::map<std::string, std::filesystem::path>;

// What conversions kept otherwise than it was written, counted for the import's notes.
struct MdReshaped {
  std::size_t table_rows = 0;       // rows of tables, each kept as a paragraph of its cells
  std::size_t html = 0;             // pieces of raw HTML, kept as their text and pictures
  std::size_t unmatched_notes = 0;  // footnote references without a note, left out
  std::size_t pictures_left_out = 0;  // picture files found that could not be read or converted
  std::size_t pictures_too_thin = 0;  // drawings found too long and thin to draw in their proportions
  std::size_t pictures_missing = 0;   // pictures whose file is not in the imported folder
  std::size_t title_notes = 0;        // notes on a document's title, kept in its first paragraph
};

// The context of converting one Markdown text.
struct MdImportCtx {
  // The folder of the converted file: relative picture addresses are joined to it.
  std::filesystem::path base_dir;
  // The import's pictures, which every local picture met joins; none: local pictures are left out.
  PictureBag* pictures = nullptr;
  // Footnote bodies as TipTap JSON texts, by the number the parser gives each referenced note
  // ("1", "2", ...); rebuilt by every markdown_to_tiptap_doc.
  std::map<std::string, std::string> footnotes;
  // Lower-cased note name to document id: the targets of internal links; none in a manuscript.
  const std::unordered_map<std::string, std::string>* note_ids = nullptr;
  // Pictures of the imported folder, found by file name when an address does not resolve.
  const MdImageIndex* image_index = nullptr;
  // A soft line break becomes a hard break.
  bool line_breaks = false;
  // Pictures are read only from inside this folder (links followed): the imported folder, or the
  // vault that holds it. None: `base_dir` is the limit.
  std::optional<std::filesystem::path> picture_root;
  // The import's text, which each note copied to a reference counts against; none: not counted.
  // A reference whose copy passes it is left out (the import is then refused).
  TextBudget* text = nullptr;
  // Added to by every conversion with this context.
  MdReshaped reshaped;
};

// One open link of the inline converter: an external address, or an internal link with the
// target document's id (none when no target was found, or the address may not become a link:
// its text stays plain).
struct LinkKind {
  enum class Kind { external, internal };
  Kind kind = Kind::internal;
  std::string address;                // external: the address as a link mark holds it
  std::optional<std::string> doc_id;  // internal: the target document

  static LinkKind external(std::string address) { return {Kind::external, std::move(address), std::nullopt}; }
  static LinkKind internal(std::optional<std::string> id) { return {Kind::internal, {}, std::move(id)}; }
};

// The parser's events read with one event of look-ahead, shared by the converters.
class MdEvents;

// Block nodes up to the end of the element the call stands in (that end taken), or the stream's.
std::vector<TiptapNode> md_blocks_until_end(MdEvents& events, MdImportCtx& ctx);
// Inline nodes of one paragraph or heading, its end taken; with `loose`, of inline content that
// stands in a block container, up to (not taking) the next block or the container's end.
std::vector<TiptapNode> md_inline_until_end(MdEvents& events, MdImportCtx& ctx, bool loose);

// Converts one Markdown text; never fails. The vault passes run first (comments, block ids,
// wikilinks), tables are cut out, then one parse is walked twice: the footnote bodies first, so
// that a reference before its note finds it, then the whole text.
TiptapDoc markdown_to_tiptap_doc(std::string_view text, MdImportCtx& ctx);

// The JSON text of a converted Markdown text without context (no pictures, no internal links),
// its top-level headings made subheadings.
std::string markdown_to_tiptap_json(std::string_view text);

// Appends a text node carrying the open marks (each type once, outermost first) and the innermost
// link's mark; an empty text appends nothing.
void md_push_text(std::vector<TiptapNode>& out, const std::vector<TiptapMark>& marks,
                  const std::vector<LinkKind>& links, std::string text);

// Removes trailing spaces (U+0020 only) from the last node when it is text, and the node when
// nothing is left; earlier nodes stay as they are.
void trim_trailing_space(std::vector<TiptapNode>& nodes);


namespace md_image_index {
// The picture extensions, lower case: png, jpg, jpeg, gif, bmp, svg, tif, tiff, webp.
bool is_picture_extension(std::string_view extension);
// Adds every picture below `folder` (visible entries, depth first in listing order, each folder on
// the path entered once) under its lower-cased name; the first file of a name keeps it.
void walk(const std::filesystem::path& folder, MdImageIndex& index);
}  // namespace md_image_index

}  // namespace tavlen::import
