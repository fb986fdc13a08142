// The contents tree built from the sections in order and the headings of their text.
#include "compile/contents_tree.h"

#include <map>

#include "document/contents_headings.h"
#include "document/tiptap.h"

namespace tavlen::compile {

bool toc_eligible(const Section& section, bool foreword_in_toc) {
  // Decided before the front matter test, which would otherwise let in a foreword marked as front
  // matter even with the flag off.
  if (section.kind == "foreword" || section.kind == "preface") return foreword_in_toc;
  if (section.is_front_matter || section.is_back_matter || section.opens_chapter) return true;
  return section.kind == "part" || section.kind == "scene" || section.kind == "chapter";
}

bool toc_page_eligible(const Section& section, bool foreword_in_toc) {
  if (!toc_eligible(section, foreword_in_toc)) return false;
  if (section.kind == "toc" || section.kind == "copyright") return false;
  // A title page is listed only when it has a book scope equal to its own title; one without a
  // scope stays out.
  if (section.kind == "title_page") return section.book_scope && *section.book_scope == section.title;
  return true;
}

std::pair<bool, std::uint8_t> toc_heading_args(const style::ProjectStyleConfig& style) {
  switch (style.special_pages.toc.heading_depth) {
    case style::TocHeadingDepth::level2: return {true, 2};
    case style::TocHeadingDepth::level3: return {true, 3};
    case style::TocHeadingDepth::none: break;
  }
  // The level 0 has no meaning of its own: with the first value false, node_for never compares a
  // heading with it.
  return {false, 0};
}

namespace {

using Members = std::map<std::string, std::vector<std::pair<std::size_t, const Section*>>>;

// Builds the members' nodes first, by calling itself for each section filed under this one's id,
// then sets the section's own headings before them.
TocNode node_for(std::size_t index, const Section& section, const Members& members, bool include_headings,
                 std::uint8_t deepest, SectionBodies& bodies) {
  TocNode node;
  node.section = &section;
  node.index = index;
  if (auto found = members.find(section.id); found != members.end()) {
    for (const auto& [i, member] : found->second) {
      node.children.push_back(node_for(i, *member, members, include_headings, deepest, bodies));
    }
  }
  if (include_headings && !section.content.empty()) {
    std::vector<TocNode> headings;
    for (const document::DocHeading& heading : document::collect_headings(bodies.of(section.content))) {
      if (heading.level > deepest) continue;
      TocNode entry;
      entry.heading = std::make_pair(heading.text, heading.id);
      entry.level = heading.level;
      entry.section = &section;
      entry.index = index;
      // With level 2 A, level 3 B and C, then level 2 D, the result is A holding B and C, followed
      // by D. A level 3 heading with nothing before it stands at the outer level.
      if (heading.level == 3 && !headings.empty()) {
        headings.back().children.push_back(std::move(entry));
      } else {
        headings.push_back(std::move(entry));
      }
    }
    // A part's own headings go ahead of its chapters, since its text is read before theirs.
    node.children.insert(node.children.begin(), std::make_move_iterator(headings.begin()),
                         std::make_move_iterator(headings.end()));
  }
  return node;
}

}  // namespace

// Two passes: the first files every kept section under its part, the second builds nodes from the
// sections without a part. The nodes point into `sections`, so that list must outlive the tree and
// not be resized.
std::vector<TocNode> build_toc_tree(const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
                                    TocRule rule, bool include_headings, std::uint8_t deepest_level,
                                    SectionBodies& bodies) {
  const bool flag = style.special_pages.foreword.include_in_toc;
  std::vector<std::pair<std::size_t, const Section*>> kept;
  Members members;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!rule(sections[i], flag)) continue;
    // The index is the place in the full list, not among the kept ones: if section 1 is left out,
    // section 2 still carries 2.
    kept.emplace_back(i, &sections[i]);
    if (sections[i].part_id) members[*sections[i].part_id].emplace_back(i, &sections[i]);
  }
  std::vector<TocNode> top;
  for (const auto& [i, section] : kept) {
    // A member is reached only through its part's node; adding it here as well would list it
    // twice.
    if (section->part_id) continue;
    top.push_back(node_for(i, *section, members, include_headings, deepest_level, bodies));
  }
  return top;
}

}  // namespace tavlen::compile
