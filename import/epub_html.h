// EPUB content documents to document blocks, read by the HTML content converter with the book's
// pictures and notes.
#pragma once

#include <string_view>
#include <vector>

#include "document/tiptap.h"
#include "import/epub_nav.h"
#include "import/html_blocks.h"

namespace tavlen::import {

// Converts one content document at `path` into its top-level blocks. Pictures are stored through
// `pictures` as they are met; one written into its address ("data:") is counted among those left
// out. A note of `notes` is taken out of the flow into `notes.bodies`, and its references become
// footnote placeholders that `epub_place_notes` fills. Never fails: malformed markup keeps what
// could be read.
std::vector<TiptapNode> epub_html_to_tiptap(std::string_view html, std::string_view path, EpubPictureMap& pictures,
                                            EpubNotes& notes);

// The same for a document on its own: its notes are those of the document itself, their copies
// held to an import's text budget (past it the rest of the references stay unfilled).
std::vector<TiptapNode> epub_html_to_tiptap(std::string_view html, std::string_view path, EpubPictureMap& pictures);

}  // namespace tavlen::import
