// The contents tree: the one listing of the book's sections and headings that the navigation
// document, the NCX, the contents pages and the printed contents page are all made from, built
// here once for every writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compile/section.h"
#include "compile/section_bodies.h"
#include "style/project_style.h"

namespace tavlen::compile {

struct TocNode {
  std::vector<TocNode> children;
  // (heading text, anchor) for an entry that points at a heading; none for a whole section.
  std::optional<std::pair<std::string, std::string>> heading;
  std::uint8_t level = 0;                      // 2 or 3 when `heading` is present
  const Section* section = nullptr;   // borrowed from the list the tree was built from
  std::size_t index = 0;                       // the section's position in that list, from 0
};

// Whether a section enters the navigation document, the NCX and the generated contents page.
bool toc_eligible(const Section& section, bool foreword_in_toc);
// Whether a section enters a contents page (a "toc" section's page, the printed contents).
bool toc_page_eligible(const Section& section, bool foreword_in_toc);

using TocRule = bool (*)(const Section&, bool);

// The tree of the sections that pass `rule` (called with the foreword's include-in-contents flag):
// parts hold their members, sections hold their headings up to `deepest_level` when
// `include_headings` is set (read from the sections' parsed `bodies`).
std::vector<TocNode> build_toc_tree(const std::vector<Section>& sections,
                                    const style::ProjectStyleConfig& style, TocRule rule,
                                    bool include_headings, std::uint8_t deepest_level, SectionBodies& bodies);

// (include headings, deepest level) of the style's contents heading depth.
std::pair<bool, std::uint8_t> toc_heading_args(const style::ProjectStyleConfig& style);

}  // namespace tavlen::compile
