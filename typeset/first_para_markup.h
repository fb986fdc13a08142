// The first paragraph of a chapter. For now it is set like any paragraph after a heading: without
// a first-line indent, its deferred notes after it. Drop capitals, raised capitals and small-capital
// lead-ins take this call over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/tiptap.h"
#include "style/project_style.h"

namespace tavlen::typeset {

// `lead_ins`: the paragraphs after it that a lead-in may run into (none for now).
std::string render_first_para_node(const document::TiptapNode& paragraph,
                                   const std::vector<const document::TiptapNode*>& lead_ins,
                                   const style::ProjectStyleConfig& style, bool nested,
                                   const std::optional<std::string>& pictures_folder);

}  // namespace tavlen::typeset
