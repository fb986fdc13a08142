/*
 * Cuts chapters into one section per scene and records the file in which each section and block
 * lands. Each input section is either cloned whole or cut into pieces that are cloned from it with
 * their own content. File numbers start at 1 and come from the count of sections already in the
 * output, so the map entries for a file must be written before its section is pushed.
 */
#include "epub/scene_pages.h"


namespace tavlen::epub {

using compile::Section;

namespace {

bool is_scene_break(const Json& node) {
  if (!node.is_object()) return false;
  auto type = node.find("type");
  return type != node.end() && type->is_string() &&
         (type->get<std::string>() == "sceneBreak" || type->get<std::string>() == "horizontalRule");
}

// The top-level nodes of a section that is to be split; none when it is kept whole.
std::optional<std::vector<Json>> splittable_nodes(const Section& section) {
  if (section.is_front_matter || section.is_back_matter) return std::nullopt;
  // Parses without exceptions: unreadable content gives a discarded value, and the section stays
  // whole.
  Json doc = Json::parse(section.content, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto content = doc.find("content");
  if (content == doc.end() || !content->is_array() || content->empty()) return std::nullopt;
  std::vector<Json> nodes(content->begin(), content->end());
  // Only top-level breaks count; one nested inside another node does not split the section.
  for (const Json& node : nodes) {
    if (is_scene_break(node)) return nodes;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::pair<std::size_t, std::string>> split_at_scene_boundaries(const std::vector<Json>& nodes) {
  std::vector<std::pair<std::size_t, Json>> pieces{{0, Json::array()}};
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (is_scene_break(nodes[k])) {
      // The break itself keeps its place in the count. For two paragraphs, a break and a
      // paragraph, the pieces start at 0 and 3.
      pieces.emplace_back(k + 1, Json::array());
    } else {
      pieces.back().second.push_back(nodes[k]);
    }
  }
  std::vector<std::pair<std::size_t, std::string>> out;
  for (auto& [start, content] : pieces) {
    Json doc = Json::object();
    doc["type"] = "doc";
    doc["content"] = std::move(content);
    out.emplace_back(start, doc.dump());
  }
  return out;
}

ExpandedSections expand_sections_for_scene_pages(const std::vector<Section>& sections, bool scenes_on_new_page) {
  ExpandedSections out;
  auto next_number = [&] { return static_cast<std::uint32_t>(out.sections.size() + 1); };
  for (const Section& section : sections) {
    auto nodes = scenes_on_new_page ? splittable_nodes(section) : std::nullopt;
    if (!nodes) {
      out.section_map.emplace(section.id, next_number());
      // Pushed together with the section here and below, so that both lists share one index. A
      // section kept whole gets no anchor_map entries.
      out.heading_offsets.push_back(0);
      out.sections.push_back(section.clone());
      continue;
    }
    const auto pieces = split_at_scene_boundaries(*nodes);
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      const auto& [start, text] = pieces[j];
      const std::size_t blocks = Json::parse(text)["content"].size();
      // A piece without blocks would be a blank page; only the first stays, for the opening.
      if (j != 0 && blocks == 0) continue;
      Section piece = section.clone();
      piece.content = text;
      if (j != 0) {
        // Later pieces are clones of the chapter, so its opening and number must be cleared or
        // each scene would repeat them.
        piece.opens_chapter = false;
        piece.chapter_number.reset();
      }
      if (j == 0) out.section_map.emplace(section.id, next_number());
      for (std::size_t i = 1; i <= blocks; ++i) {
        // Numbers are those of the whole section: a piece that starts at 3 with one block yields
        // "#h-4", and "#h-3", the break, has no entry.
        out.anchor_map[section.id + "#h-" + std::to_string(start + i)] = next_number();
      }
      out.heading_offsets.push_back(start);
      out.sections.push_back(std::move(piece));
    }
  }
  return out;
}

}  // namespace tavlen::epub
