// Block XHTML of the e-book text: a TipTap document turned into the elements that go inside a
// section, with the classes the package style sheet styles. The walk never fails: an unknown node
// writes its children, a picture without a source writes nothing.
#pragma once

#include <string>

#include "document/tiptap.h"
#include "epub/build_state.h"
#include "style/project_style.h"

namespace tavlen::epub {

// The XHTML of the document's top-level nodes. Top-level headings get the ids "h-{n}" counted
// from the run's heading offset, except in a document rendered inside another's walk (a note
// body, a caption), whose headings and index marks take no ids. With `first_paragraph` and not `nested`, the first non-blank
// paragraph gets the chapter opening's treatment (cap, lead-in, padding).
std::string doc_to_xhtml(EpubRun& run, const document::TiptapDoc& doc, const style::ProjectStyleConfig& style, bool first_paragraph,
                         bool nested);

// One node in its own direction scope, its block marked with the direction it switched to. `first`
// is the caller's first-paragraph state, shared by the nodes it walks.
std::string node_to_xhtml(EpubRun& run, const document::TiptapNode& node, const style::ProjectStyleConfig& style, bool& first,
                          bool nested);

}  // namespace tavlen::epub
