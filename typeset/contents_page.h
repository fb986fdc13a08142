// The printed contents page. Every listed section and heading carries a label in the book source,
// and the page asks the engine where each label landed, so the page numbers are the laid-out
// ones. The list is the contents tree that the e-book's navigation is made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compile/section.h"
#include "document/tiptap.h"
#include "compile/contents_tree.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The contents page of `sections` (the whole book, or one contents page's scope).
std::string build_toc_page(TypstRun& run, const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style);

// The code (inside a context block) that defines `_toc-folio(loc)`: the folio a contents entry
// shows for an item at `loc`.
std::string toc_folio_function(const style::ProjectStyleConfig& style);

// Appends the entries of `nodes` and, one level deeper each time, of their children, in code form
// (they stand inside the page's context block).
void render_toc_entries(TypstRun& run, const std::vector<compile::TocNode>& nodes, const style::ProjectStyleConfig& style,
                        std::string& out, unsigned depth);

// The hidden, outlined heading that the contents page finds a subheading by; empty when no
// heading anchor is pending. Takes the pending anchor.
std::string heading_outline_entry(TypstRun& run, std::uint8_t level, const document::TiptapNode& node);

}  // namespace tavlen::typeset
