// Scene pages: with "scenes on a new page" a chapter's scenes become files of their own. The
// expansion also gives the maps that let every link find the file a section or heading landed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "compile/section.h"

namespace tavlen::epub {

struct ExpandedSections {
  std::vector<compile::Section> sections;        // one per section file, in file order
  std::vector<std::size_t> heading_offsets;      // per file: the first block's position in the whole section
  std::map<std::string, std::uint32_t> section_map;  // section id -> the file it starts in
  std::map<std::string, std::uint32_t> anchor_map;   // "{id}#h-{n}" -> the file holding that block
};

// The pieces of one section's top-level nodes, cut at scene breaks (which are dropped): each is
// (position of its first node, compact TipTap JSON of the piece).
std::vector<std::pair<std::size_t, std::string>> split_at_scene_boundaries(const std::vector<Json>& nodes);

// One file per section, or with `scenes_on_new_page` one per scene of a chapter. An empty piece
// (a break at the end, or two breaks in a row) makes no file, except the first piece, which
// carries the chapter's opening.
ExpandedSections expand_sections_for_scene_pages(const std::vector<compile::Section>& sections,
                                                 bool scenes_on_new_page);

}  // namespace tavlen::epub
