// The Markdown writer: a document as Markdown, alone or as one of several documents whose
// footnotes are numbered in a row.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "document/tiptap.h"

namespace tavlen::document {

// LF line ends, blocks separated by blank lines, nothing escaped, trailing white space removed.
// Footnote references write nothing.
std::string to_markdown(const TiptapDoc& doc);
// The same with footnotes numbered from notes_before + 1 and listed at the end; answers the
// text and the number of notes of this document.
std::pair<std::string, size_t> to_markdown_with_notes_from(const TiptapDoc& doc,
                                                          size_t notes_before);
// The Markdown of the node's children read as inline content (footnote references write nothing).
std::string inlines_to_markdown(const TiptapNode& node);

}  // namespace tavlen::document
