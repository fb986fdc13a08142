// The Markdown writer: a document as Markdown, alone or as one of several documents whose
// footnotes are numbered in a row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "document/tiptap.h"

namespace tavlen::document {

// LF line ends, blocks separated by blank lines, the text escaped so that it reads back as the
// same text, trailing white space removed.
// Footnote references write nothing.
std::string to_markdown(const TiptapDoc& doc);
// The same with footnotes numbered from notes_before + 1 and listed at the end; answers the
// text and the number of notes of this document.
std::pair<std::string, size_t> to_markdown_with_notes_from(const TiptapDoc& doc,
                                                          size_t notes_before);
// The Markdown of the node's children read as inline content (footnote references write nothing).
std::string inlines_to_markdown(const TiptapNode& node);

// Plain text as Markdown that reads back as the same text: what a reader would take as markup
// escaped, also where `line_start` says the text begins a line and after each LF in it.
std::string markdown_text(std::string_view text, bool line_start = true);
// A heading's text (`markdown_text` of it, not at a line start) with the "#" at its end escaped,
// which a reader would take for the closing marks of the heading.
std::string markdown_heading_text(std::string_view text);

}  // namespace tavlen::document
