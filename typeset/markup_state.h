// What the markup of one book shares while it is written: the section labels that internal links
// reach, the note numbers and the endnotes waiting for their page, the citation plan and its
// cursor, the nesting of special blocks and lists, and the anchor of the next heading. It is part
// of the run record, so a preview never disturbs a book built beside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "citations/citation_plan.h"
#include "compile/section.h"
#include "style/project_style.h"

namespace tavlen::typeset {

struct MarkupState {
  std::map<std::string, std::string> link_map;  // section id -> "sec-…" label
  std::uint32_t endnote_counter = 0;
  bool endnotes_linkable = false;  // a whole book with endnotes is being written
  std::vector<std::pair<std::uint32_t, std::string>> endnotes;  // (number, note markup)
  std::optional<citations::CitationPlan> citation_plan;
  std::size_t citation_cursor = 0;
  int special_block_depth = 0;   // inside the advanced elements: no indent, no real notes
  int suppress_indent_depth = 0;  // inside lists and special-page bodies
  int note_body_depth = 0;  // inside a note body or a caption, whose citations the plan leaves out
  std::optional<std::string> next_heading_anchor;
  // Notes met before a pending drop or raised capital, set after that paragraph.
  std::vector<std::string> deferred_notes;
  bool section_preview = false;  // one section alone: no page break before parts
  // The book is typeset in parts: a contents entry whose item another part holds takes the page
  // number that part reported (`_toc-ext`, defined by each part's source).
  bool typeset_in_parts = false;
};

// "sec-" and the sanitized id for every section.
std::map<std::string, std::string> link_map_for(const std::vector<compile::Section>& sections);

// Starts a book: link map, note numbering, the citation plan (none until one is built).
void begin_markup(MarkupState& state, const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style,
                  std::optional<citations::CitationPlan> plan = std::nullopt);
// Ends it: the map, the plan and the cursor go; the collected endnotes stay until the next start.
void end_markup(MarkupState& state);

// Takes the collected endnotes (the endnotes page drains them).
std::vector<std::pair<std::uint32_t, std::string>> take_endnotes(MarkupState& state);

// Raises a depth counter for its lifetime.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace tavlen::typeset
