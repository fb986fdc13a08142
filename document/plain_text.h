// The plain-text writer: a document as plain text, and the collected text of a node that the
// other writers fall back on.
#pragma once

#include <string>
#include <vector>

#include "document/tiptap.h"

namespace tavlen::document {

// LF line ends, blocks separated by blank lines, lists as "- " and "1. " lines, scene breaks as
// "* * *", pictures left out, marks ignored, nothing escaped, trailing white space removed.
std::string to_plain_text(const TiptapDoc& doc);

// Appends the node's text, then each child's collected text, with one space after every block
// child. Marks are ignored.
void collect_text(const TiptapNode& node, std::string& out);
// The texts of the text nodes among `inlines`, joined; children are not visited.
std::string plain_text_of(const std::vector<TiptapNode>& inlines);

}  // namespace tavlen::document
