/*
 * Collects citation uses from the sections' parsed bodies and turns them into a plan, or into a
 * count of the uses in front of a section. Planning and counting share one walk over the sections,
 * so both see the uses in the same order. A failed plan is logged and becomes no plan, which
 * callers of the logging variant cannot tell from a book without citations. The preview combines
 * plan and count; settling the references sections is a separate step that edits the section list
 * in place.
 */
#include "compile/citation_sections.h"

#include <algorithm>

#include "common/applog.h"

namespace tavlen::compile {

namespace {

// The citation uses of the sections in order, stopping in front of the one with `stop` when given.
std::vector<citations::CitationUse> uses_in(const std::vector<Section>& sections, SectionBodies* bodies,
                                            std::optional<std::string_view> stop = std::nullopt) {
  // Stands in when the caller passes no bodies; it lives for this one call, so a later call parses
  // the texts again.
  SectionBodies own;
  SectionBodies& read = bodies ? *bodies : own;
  std::vector<citations::CitationUse> uses;
  for (const Section& section : sections) {
    // The stop section's own uses stay out; an id that matches nothing lets the walk reach the
    // end.
    if (stop && section.id == *stop) break;
    for (const document::TiptapNode& node : read.of(section.content).content) {
      citations::collect_citation_uses(node, uses);
    }
  }
  return uses;
}

}  // namespace

Result<std::optional<citations::CitationPlan>> try_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources, engine::EngineHost& host, SectionBodies* bodies) {
  if (sources.empty() || !style.citations.enabled) return std::optional<citations::CitationPlan>{};
  const std::vector<citations::CitationUse> uses = uses_in(sections, bodies);
  const bool uncited = std::any_of(sources.begin(), sources.end(),
                                   [](const citations::CitationSource& s) { return s.include_uncited; });
  // A source listed uncited still needs a bibliography, so an empty list of uses alone does not
  // end the work.
  if (uses.empty() && !uncited) return std::optional<citations::CitationPlan>{};
  auto plan = citations::build_plan(uses, sources, style.citations, host);
  if (!plan) return plan.take_error();
  return std::optional<citations::CitationPlan>(std::move(*plan));
}

std::string citation_fallback_message(std::string_view error) {
  return "falling back to no citations \u2014 " + std::string(error);
}

std::optional<citations::CitationPlan> build_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources, engine::EngineHost& host, SectionBodies* bodies) {
  auto plan = try_citation_plan_for_sections(sections, style, sources, host, bodies);
  if (!plan) {
    applog::log("citations", citation_fallback_message(plan.error()));
    return std::nullopt;
  }
  // Unwraps the Result only; the optional inside may still be empty when there was nothing to
  // plan.
  return std::move(*plan);
}

void settle_references_sections(std::vector<Section>& sections, const std::optional<std::string>& title) {
  std::vector<Section> settled;
  settled.reserve(sections.size());
  bool kept = false;
  for (Section& section : sections) {
    if (section.kind == "references") {
      // With a title, references, chapter, references becomes references, chapter; without one,
      // only the chapter is left.
      if (!title || kept) continue;
      section.title = *title;
      kept = true;
    }
    settled.push_back(std::move(section));
  }
  sections = std::move(settled);
}

std::size_t citations_before(const std::vector<Section>& sections, std::string_view id, SectionBodies* bodies) {
  return uses_in(sections, bodies, id).size();
}

PreviewCitations preview_citations(const Section& section, const std::vector<Section>* book,
                                   const style::ProjectStyleConfig& style,
                                   const std::vector<citations::CitationSource>& sources,
                                   engine::EngineHost& host) {
  const bool in_book = book && std::any_of(book->begin(), book->end(),
                                           [&](const Section& s) { return s.id == section.id; });
  // Only ids are compared, so for a section in the book the plan reads the book's copy of its
  // content.
  if (!in_book) return {build_citation_plan_for_sections({section}, style, sources, host), 0};
  auto plan = build_citation_plan_for_sections(*book, style, sources, host);
  // Without a plan no citation is written, so the chapters in front are not read for their count.
  if (!plan) return {};
  // With 3 and 2 uses in the two chapters in front, the cursor starts at 5.
  return {std::move(plan), citations_before(*book, section.id)};
}

}  // namespace tavlen::compile
