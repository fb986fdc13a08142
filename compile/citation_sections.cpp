#include "compile/citation_sections.h"

#include <algorithm>

#include "common/applog.h"

namespace tavlen::compile {

Result<std::optional<citations::CitationPlan>> try_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources) {
  if (sources.empty() || !style.citations.enabled) return std::optional<citations::CitationPlan>{};
  std::vector<citations::CitationUse> uses;
  for (const Section& section : sections) {
    for (const document::TiptapNode& node : document::TiptapDoc::parse(section.content).content) {
      citations::collect_citation_uses(node, uses);
    }
  }
  const bool uncited = std::any_of(sources.begin(), sources.end(),
                                   [](const citations::CitationSource& s) { return s.include_uncited; });
  if (uses.empty() && !uncited) return std::optional<citations::CitationPlan>{};
  auto plan = citations::build_plan(uses, sources, style.citations);
  if (!plan) return plan.take_error();
  return std::optional<citations::CitationPlan>(std::move(*plan));
}

std::string citation_fallback_message(std::string_view error) {
  return "falling back to no citations \u2014 " + std::string(error);
}

std::optional<citations::CitationPlan> build_citation_plan_for_sections(
    const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
    const std::vector<citations::CitationSource>& sources) {
  auto plan = try_citation_plan_for_sections(sections, style, sources);
  if (!plan) {
    applog::log("citations", citation_fallback_message(plan.error()));
    return std::nullopt;
  }
  return std::move(*plan);
}

void settle_references_sections(std::vector<Section>& sections, const std::optional<std::string>& title) {
  std::vector<Section> settled;
  settled.reserve(sections.size());
  bool kept = false;
  for (Section& section : sections) {
    if (section.kind == "references") {
      if (!title || kept) continue;
      section.title = *title;
      kept = true;
    }
    settled.push_back(std::move(section));
  }
  sections = std::move(settled);
}

namespace count_node_types {
void walk(const document::TiptapNode& node, const std::vector<std::string_view>& names, std::size_t& count) {
  if (std::find(names.begin(), names.end(), node.type.name()) != names.end()) ++count;
  for (const document::TiptapNode& child : node.content) walk(child, names, count);
}
}  // namespace count_node_types

std::size_t citations_before(const std::vector<Section>& sections, std::string_view id) {
  static const std::vector<std::string_view> kCitation = {"citationRef"};
  std::size_t count = 0;
  for (const Section& section : sections) {
    if (section.id == id) break;
    for (const document::TiptapNode& node : document::TiptapDoc::parse(section.content).content) {
      count_node_types::walk(node, kCitation, count);
    }
  }
  return count;
}

}  // namespace tavlen::compile
