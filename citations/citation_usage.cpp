// Counting citation uses over the binder's documents.
#include "citations/citation_usage.h"

#include <unordered_map>

#include "citations/citation_plan.h"
#include "common/text.h"
#include "binder/root_folders.h"

namespace tavlen::citations {

namespace {

// The documents inside the Trash at any depth. A parent chain that loops or leads nowhere is not
// in the Trash.
std::vector<bool> inside_trash(const std::vector<binder::Document>& documents, const std::string& trash_id) {
  std::unordered_map<std::string_view, const binder::Document*> by_id;
  for (const auto& doc : documents) by_id.emplace(doc.id, &doc);
  std::vector<bool> inside(documents.size(), false);
  for (size_t i = 0; i < documents.size(); ++i) {
    const binder::Document* doc = &documents[i];
    // A chain longer than the binder has documents has run into a loop.
    for (size_t steps = 0; doc->parent_id && steps <= documents.size(); ++steps) {
      if (*doc->parent_id == trash_id) {
        inside[i] = true;
        break;
      }
      auto parent = by_id.find(*doc->parent_id);
      if (parent == by_id.end()) break;
      doc = parent->second;
    }
  }
  return inside;
}

}  // namespace

UsageCounts count_citation_uses(const std::vector<binder::Document>& documents,
                                const std::optional<std::string>& trash_id) {
  std::vector<bool> trashed =
      trash_id ? inside_trash(documents, *trash_id) : std::vector<bool>(documents.size(), false);
  UsageCounts counts;
  std::vector<CitationUse> uses;
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string& content = documents[i].content;
    if (trashed[i] || tavlen::trim_white_space(content).empty()) continue;
    uses.clear();
    for (const auto& node : document::TiptapDoc::parse(content).content) collect_citation_uses(node, uses);
    for (const auto& use : uses) ++counts[use.source_id];
  }
  return counts;
}

Result<UsageCounts> citation_usage(project::Database& db) {
  auto documents = binder::get_all_documents(db);
  if (!documents) return documents.take_error();
  std::optional<std::string> trash_id;
  if (auto roots = binder::seed_system_folders(db)) trash_id = roots->trash_id;
  return count_citation_uses(*documents, trash_id);
}

Json usage_to_json(const UsageCounts& counts) {
  Json out = Json::object();
  for (const auto& [id, count] : counts) out[id] = count;
  return out;
}

}  // namespace tavlen::citations
