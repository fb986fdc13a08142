// The e-book's links into the contents tree.
#include "epub/toc_tree.h"

#include <cstdio>

#include "epub/build_state.h"
#include "epub/xml_escape.h"

namespace tavlen::epub {

// Goes from the most exact source to the least. A heading missing from the anchor map falls
// through to its section's file, and a section missing from that map to its position, counted from
// 0, plus 1.
std::uint32_t file_number_for(EpubRun& run, const TocNode& node) {
  const EpubRun& slots = run;
  if (node.heading) {
    auto found = slots.anchor_file_of.find(node.section->id + "#" + node.heading->second);
    if (found != slots.anchor_file_of.end()) return found->second;
  }
  auto found = slots.file_number_of.find(node.section->id);
  if (found != slots.file_number_of.end()) return found->second;
  return static_cast<std::uint32_t>(node.index + 1);
}

std::string section_file_name(std::uint32_t number) {
  // Large enough for any 32-bit number, which has at most ten digits; 12345 is written in full,
  // not cut to four.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u", number);
  return "section-" + std::string(digits) + ".xhtml";
}

// Appends to the output and calls itself for children, four spaces deeper.
void render_nav_items(EpubRun& run, const std::vector<TocNode>& nodes, std::string& out, const std::string& indent) {
  for (const TocNode& node : nodes) {
    const std::string fragment = node.heading ? "#" + node.heading->second : "";
    const std::string label = xml_escape(node.heading ? node.heading->first : node.section->title);
    out += indent + "<li><a href=\"" + section_file_name(file_number_for(run, node)) + fragment + "\">" + label + "</a>";
    // A leaf closes on its own line, because an ol without items is not valid in a navigation
    // document.
    if (node.children.empty()) {
      out += "</li>\n";
      continue;
    }
    out += "\n" + indent + "  <ol>\n";
    render_nav_items(run, node.children, out, indent + "    ");
    out += indent + "  </ol>\n" + indent + "</li>\n";
  }
}

}  // namespace tavlen::epub
