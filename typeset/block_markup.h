// A section's TipTap document as Typst markup, node by node: paragraphs with the book's first-line
// indent, headings, subheadings, lists, the advanced elements, conversations, scene breaks,
// pictures, page breaks, index marks, notes and citations, each block inside a direction scope
// where its direction differs from the text around it. The walk never fails: an unknown node
// gives its children, a picture that cannot be used gives nothing and a warning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/tiptap.h"
#include "style/project_style.h"
#include "typeset/build_state.h"

namespace tavlen::typeset {

// The top-level nodes of one section. `first_para_wanted`: the section opens a chapter (its first
// paragraph gets the first-paragraph treatment); `nested`: front or back matter; `page_breaks`:
// scene breaks and rules become page breaks.
std::string doc_to_typst(TypstRun& run, const std::vector<document::TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                         bool first_para_wanted, bool nested, const std::optional<std::string>& pictures_folder,
                         bool page_breaks);

// One node inside its direction scope. `first_pending` is cleared by the paragraph that takes the
// first-paragraph treatment.
std::string walk_node_to_typst(TypstRun& run, const document::TiptapNode& node, const style::ProjectStyleConfig& style,
                               bool& first_pending, bool nested, const std::optional<std::string>& pictures_folder,
                               bool page_breaks);

// Nodes written inline, one after another (note bodies, captions).
std::string typst_inline_slice(TypstRun& run, const std::vector<document::TiptapNode>& nodes, const style::ProjectStyleConfig& style,
                               const std::optional<std::string>& pictures_folder);

// The lines of a bullet or numbered list at `depth` (two spaces of indent per level). A numbered
// list counts from its "start" attribute (1 without one).
std::string list_to_typst(TypstRun& run, const document::TiptapNode& list, const style::ProjectStyleConfig& style,
                          const std::optional<std::string>& pictures_folder, int depth);

// The speaker argument of a conversation message: empty for no name, else "name: \"…\"".
std::string conv_name_arg(const std::string& speaker);

// The scene-break ornament (a picture, a glyph or white space).
std::string scene_break_typst(TypstRun& run, const style::ProjectStyleConfig& style, const std::optional<std::string>& pictures_folder);

// The markup of the notes that could not be set where they were referred to (before a pending
// drop or raised capital), as footnotes or endnotes; taking them empties the list.
std::string take_deferred_notes_typst(TypstRun& run, const style::ProjectStyleConfig& style);

}  // namespace tavlen::typeset
