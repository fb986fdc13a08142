// The repair of web pictures: the store's download and rewrite, and the same rewrite in the
// sections already walked.
#include "compile/picture_repair.h"

#include "compile/section_text.h"

namespace tavlen::compile {

namespace {

int rewrite_node(Json& node, const std::map<std::string, std::string>& stored) {
  int changed = 0;
  if (node.is_array()) {
    for (Json& child : node) changed += rewrite_node(child, stored);
    return changed;
  }
  if (!node.is_object()) return 0;
  if (node.value("type", "") == "image") {
    auto attrs = node.find("attrs");
    if (attrs != node.end() && attrs->is_object()) {
      auto src = attrs->find("src");
      if (src != attrs->end() && src->is_string()) {
        auto hit = stored.find(src->get<std::string>());
        if (hit != stored.end()) {
          *src = hit->second;
          ++changed;
        }
      }
    }
  }
  auto content = node.find("content");
  if (content != node.end()) changed += rewrite_node(*content, stored);
  return changed;
}

}  // namespace

int rewrite_section_pictures(std::vector<Section>& sections,
                             const std::map<std::string, std::string>& stored) {
  if (stored.empty()) return 0;
  int total = 0;
  for (Section& section : sections) {
    if (section.content.find("http") == std::string::npos) continue;
    Json body = parse_body(section.content);
    if (!blocks_of(body)) continue;
    const int changed = rewrite_node(body["content"], stored);
    if (changed > 0) section.content = body.dump();
    total += changed;
  }
  return total;
}

std::vector<ExportWarning> repair_external_images(std::vector<Section>& sections,
                                                  const std::filesystem::path& images_dir,
                                                  project::Database& db) {
  // TEMPORARY until the picture store's download lands.
  (void)sections;
  (void)images_dir;
  (void)db;
  return {};
}

}  // namespace tavlen::compile
