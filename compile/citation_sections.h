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
#include "compile/section_bodies.h"
#include "document/tiptap.h"
#include "engine/engine_host.h"
#include "style/project_style.h"

namespace tavlen::compile {

// Each function reads the sections' parsed `bodies` when given them, and parses the texts itself
// otherwise. A plan is built on the engine host it is handed.

// The plan of the citation uses of `sections` (top-level nodes of each, in order). Nothing
// (`std::nullopt` inside the result) when citations are off, there are no sources, or nothing is
// cited and no source asks to be listed uncited; the error is the plan builder's.
Result<std::optional<citations::CitationPlan>> try_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources, engine::EngineHost& host,
    SectionBodies* bodies = nullptr);

// The same, where a failure costs the citations: the log line "falling back to no citations — …"
// under "citations", and no plan.
std::optional<citations::CitationPlan> build_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources, engine::EngineHost& host,
    SectionBodies* bodies = nullptr);

// The log line (and warning text) of a plan that could not be built.
std::string citation_fallback_message(std::string_view error);

// With a title: the first "references" section stays, retitled, and later ones go. Without one,
// every "references" section goes. Other sections keep their order.
void settle_references_sections(std::vector<Section>& sections, const std::optional<std::string>& title);

// The citation uses of the sections in front of the one with `id` (all sections when no section
// has it): where the book's citation cursor stands when that section begins.
std::size_t citations_before(const std::vector<Section>& sections, std::string_view id,
                             SectionBodies* bodies = nullptr);

// The plan of a one-section preview and where its citation cursor starts. When `book` holds the
// section: planned over the book, starting after the citations in front of it. Otherwise (no book,
// or a document the book leaves out, such as a chapter kept in Research): planned over the section
// alone, starting at 0.
struct PreviewCitations {
  std::optional<citations::CitationPlan> plan;
  std::size_t before = 0;
};
PreviewCitations preview_citations(const Section& section, const std::vector<Section>* book,
                                   const style::ProjectStyleConfig& style,
                                   const std::vector<citations::CitationSource>& sources,
                                   engine::EngineHost& host);

}  // namespace tavlen::compile
