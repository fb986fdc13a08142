#include "epub/toc_tree.h"

#include <cstdio>
#include <map>

#include "compile/section_text.h"
#include "document/contents_headings.h"
#include "document/tiptap.h"
#include "epub/build_state.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

using compile::Section;

bool toc_eligible(const Section& section, bool foreword_in_toc) {
  if (section.kind == "foreword" || section.kind == "preface") return foreword_in_toc;
  if (section.is_front_matter || section.is_back_matter || section.opens_chapter) return true;
  return section.kind == "part" || section.kind == "scene" || section.kind == "chapter";
}

bool toc_page_eligible(const Section& section, bool foreword_in_toc) {
  if (!toc_eligible(section, foreword_in_toc)) return false;
  if (section.kind == "toc" || section.kind == "copyright") return false;
  if (section.kind == "title_page") return section.book_scope && *section.book_scope == section.title;
  return true;
}

std::pair<bool, std::uint8_t> toc_heading_args(const style::ProjectStyleConfig& style) {
  switch (style.special_pages.toc.heading_depth) {
    case style::TocHeadingDepth::level2: return {true, 2};
    case style::TocHeadingDepth::level3: return {true, 3};
    case style::TocHeadingDepth::none: break;
  }
  return {false, 0};
}

namespace {

using Members = std::map<std::string, std::vector<std::pair<std::size_t, const Section*>>>;

TocNode node_for(std::size_t index, const Section& section, const Members& members, bool include_headings,
                 std::uint8_t deepest) {
  TocNode node;
  node.section = &section;
  node.index = index;
  if (auto found = members.find(section.id); found != members.end()) {
    for (const auto& [i, member] : found->second) {
      node.children.push_back(node_for(i, *member, members, include_headings, deepest));
    }
  }
  if (include_headings && !section.content.empty()) {
    std::vector<TocNode> headings;
    for (const document::DocHeading& heading : document::collect_headings(document::TiptapDoc::parse(section.content))) {
      if (heading.level > deepest) continue;
      TocNode entry;
      entry.heading = std::make_pair(heading.text, heading.id);
      entry.level = heading.level;
      entry.section = &section;
      entry.index = index;
      if (heading.level == 3 && !headings.empty()) {
        headings.back().children.push_back(std::move(entry));
      } else {
        headings.push_back(std::move(entry));
      }
    }
    node.children.insert(node.children.begin(), std::make_move_iterator(headings.begin()),
                         std::make_move_iterator(headings.end()));
  }
  return node;
}

}  // namespace

std::vector<TocNode> build_toc_tree(const std::vector<Section>& sections, const style::ProjectStyleConfig& style,
                                    TocRule rule, bool include_headings, std::uint8_t deepest_level) {
  const bool flag = style.special_pages.foreword.include_in_toc;
  std::vector<std::pair<std::size_t, const Section*>> kept;
  Members members;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!rule(sections[i], flag)) continue;
    kept.emplace_back(i, &sections[i]);
    if (sections[i].part_id) members[*sections[i].part_id].emplace_back(i, &sections[i]);
  }
  std::vector<TocNode> top;
  for (const auto& [i, section] : kept) {
    if (section->part_id) continue;
    top.push_back(node_for(i, *section, members, include_headings, deepest_level));
  }
  return top;
}

std::uint32_t file_number_for(const TocNode& node) {
  const BuildState& slots = state();
  if (node.heading) {
    auto found = slots.anchor_file_of.find(node.section->id + "#" + node.heading->second);
    if (found != slots.anchor_file_of.end()) return found->second;
  }
  auto found = slots.file_number_of.find(node.section->id);
  if (found != slots.file_number_of.end()) return found->second;
  return static_cast<std::uint32_t>(node.index + 1);
}

std::string section_file_name(std::uint32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u", number);
  return "section-" + std::string(digits) + ".xhtml";
}

void render_nav_items(const std::vector<TocNode>& nodes, std::string& out, const std::string& indent) {
  for (const TocNode& node : nodes) {
    const std::string fragment = node.heading ? "#" + node.heading->second : "";
    const std::string label = xml_escape(node.heading ? node.heading->first : node.section->title);
    out += indent + "<li><a href=\"" + section_file_name(file_number_for(node)) + fragment + "\">" + label + "</a>";
    if (node.children.empty()) {
      out += "</li>\n";
      continue;
    }
    out += "\n" + indent + "  <ol>\n";
    render_nav_items(node.children, out, indent + "    ");
    out += indent + "  </ol>\n" + indent + "</li>\n";
  }
}

}  // namespace tavlen::epub
