// The markup state of a Typst run: its start, its end and the endnotes it collects.
#include "typeset/markup_state.h"

#include "typeset/inline_markup.h"

namespace tavlen::typeset {

std::map<std::string, std::string> link_map_for(const std::vector<compile::Section>& sections) {
  std::map<std::string, std::string> map;
  // If an id occurs twice, emplace keeps the first entry. The id "a b" gets the label "sec-a-b".
  for (const auto& section : sections) map.emplace(section.id, "sec-" + sanitize_typst_label(section.id));
  return map;
}

void begin_markup(MarkupState& state, const std::vector<compile::Section>& sections,
                  const style::ProjectStyleConfig& style, std::optional<citations::CitationPlan> plan) {
  // These two flags outlive the reset, so they can be set before this call. Everything else
  // returns to its default, including endnotes not yet taken and the note counter.
  bool preview = state.section_preview;
  bool in_parts = state.typeset_in_parts;
  state = MarkupState{};
  state.section_preview = preview;
  state.typeset_in_parts = in_parts;
  state.link_map = link_map_for(sections);
  state.endnotes_linkable = style.notes.style == style::NoteStyle::endnote;
  state.citation_plan = std::move(plan);
}

void end_markup(MarkupState& state) {
  state.link_map.clear();
  state.endnotes_linkable = false;
  state.citation_plan.reset();
  state.citation_cursor = 0;
  state.next_heading_anchor.reset();
}

std::vector<std::pair<std::uint32_t, std::string>> take_endnotes(MarkupState& state) {
  // The exchange leaves the list empty, so a second call returns nothing, while the note counter
  // keeps its value.
  return std::exchange(state.endnotes, {});
}

}  // namespace tavlen::typeset
