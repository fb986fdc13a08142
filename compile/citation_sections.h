// The citations of one build over its sections: the plan the writers format citations and the
// bibliography from, the references sections that the plan settles, and the count of citations
// in front of a section (a one-section preview numbers its citations as the book does).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "citations/citation_plan.h"
#include "citations/citation_source.h"
#include "common/result.h"
#include "compile/section.h"
#include "document/tiptap.h"
#include "style/project_style.h"

namespace tavlen::compile {

// The plan of the citation uses of `sections` (top-level nodes of each, in order). Nothing
// (`std::nullopt` inside the result) when citations are off, there are no sources, or nothing is
// cited and no source asks to be listed uncited; the error is the plan builder's.
Result<std::optional<citations::CitationPlan>> try_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources);

// The same, where a failure costs the citations: the log line "falling back to no citations — …"
// under "citations", and no plan.
std::optional<citations::CitationPlan> build_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources);

// The log line (and warning text) of a plan that could not be built.
std::string citation_fallback_message(std::string_view error);

// With a title: the first "references" section stays, retitled, and later ones go. Without one,
// every "references" section goes. Other sections keep their order.
void settle_references_sections(std::vector<Section>& sections, const std::optional<std::string>& title);

// The "citationRef" nodes of the sections in front of the one with `id` (all sections when no
// section has it).
std::size_t citations_before(const std::vector<Section>& sections, std::string_view id);

namespace count_node_types {
// Adds one for the node when its type is one of `names`, then walks every child.
void walk(const document::TiptapNode& node, const std::vector<std::string_view>& names, std::size_t& count);
}  // namespace count_node_types

}  // namespace tavlen::compile
