// What a Word paragraph becomes: the block type a paragraph style pairs with, the inline nodes of
// one run, the paragraphs inside a table in reading order, and the plain text of a comment.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/tiptap.h"
#include "import/docx_model.h"
#include "import/imported_pictures.h"
#include "import/internal/style_kinds.h"
#include "import/internal/text_budget.h"

namespace tavlen::import {

using document::TiptapMark;
using document::TiptapNode;


// The bodies of a document's notes as stored in a "footnoteRef" node's "noteContent".
struct DocxNoteBodies {
  std::map<std::uint64_t, std::string> footnotes;  // note id -> document JSON text
  std::map<std::uint64_t, std::string> endnotes;
};

// What a run needs beyond the open comments: where its pictures go and what its references name.
struct RunSources {
  PictureBag* pictures = nullptr;                           // none: pictures are left out
  const std::map<std::string, std::string>* media = nullptr;  // package part -> bytes
  const DocxNoteBodies* notes = nullptr;                    // none: note references add nothing
  TextBudget* text = nullptr;                               // none: copies are not counted
  const std::map<std::string, DocxRelationship>* relationships = nullptr;  // by id: where pictures are
};

// Appends a run's inline nodes to `inlines` and its pictures, as image nodes, to `pictures`.
// Text carries the marks bold, italic, underline, strike, then `link` when given, then one comment
// mark per open comment id in order; a line break or carriage return is a "hardBreak", a symbol
// its character, no-break and soft hyphens U+2011 and U+00AD, tabs a tab character, and a note
// reference with a known body a "footnoteRef". A note's body and a link's address are copied to
// each reference and counted against `sources.text`: a copy that passes it is left out.
void collect_run_nodes(const DocxRun& run, const RunSources& sources, std::vector<TiptapNode>& inlines,
                       std::vector<TiptapNode>& pictures, const std::vector<std::string>& open_comments,
                       const std::optional<TiptapMark>& link = std::nullopt);

namespace docx_body_paragraphs {
// Appends the index of every paragraph of `table`, row by row and cell by cell, nested tables
// in place, to `out`. Walks with a stack of its own, however deep the nesting.
void table(const DocxBlocks& blocks, const DocxTable& table, std::vector<std::size_t>& out);
// Appends the index of every paragraph of `items` in reading order to `out`: a table's as
// `table` lists them (unless `tables` is false: then tables are passed over), and after each
// paragraph those of the text boxes it holds (and of theirs).
void in_reading_order(const DocxBlocks& blocks, const std::vector<DocxBlockRef>& items, std::vector<std::size_t>& out,
                      bool tables = true);
}  // namespace docx_body_paragraphs

// The plain text of a comment: each paragraph's runs (direct, inserted, inside links and content
// controls), then those of the text boxes it holds, paragraphs joined with "\n", trimmed; tables
// passed over.
std::string flatten_comment_paragraphs(const DocxBlocks& blocks, const std::vector<DocxBlockRef>& items);

}  // namespace tavlen::import
