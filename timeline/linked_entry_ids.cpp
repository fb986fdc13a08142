// Compacting entry id lists and dropping ids from them.
#include "timeline/linked_entry_ids.h"

#include "common/json.h"
#include "common/json_read.h"

namespace tavlen::timeline {

std::string compact_entry_ids(const std::optional<std::string>& text) {
  if (!text) return "[]";
  auto value = parse_json_text(*text);
  if (!value || !value->is_array()) return "[]";
  for (const Json& item : *value) {
    // A single item of another kind empties the whole list: `[1, 2]` becomes "[]", and the strings
    // beside such an item are not rescued.
    if (!item.is_string()) return "[]";
  }
  return value->dump();
}

std::optional<std::string> without_entry_ids(std::string_view text, const std::unordered_set<std::string>& dropped) {
  auto value = parse_json_text(text);
  if (!value || !value->is_array()) return std::nullopt;
  Json kept = Json::array();
  bool changed = false;
  for (Json& item : *value) {
    if (!item.is_string()) return std::nullopt;
    if (dropped.count(item.get_ref<const std::string&>())) {
      changed = true;
      continue;
    }
    // Items are moved out of the parsed copy, so returning none later still leaves the caller's
    // `text` as it was.
    kept.push_back(std::move(item));
  }
  if (!changed) return std::nullopt;
  return kept.dump();
}

Status sweep_entry_ids(const std::vector<TaggedRow>& rows, const std::unordered_set<std::string>& dropped,
                       const std::function<Status(const std::string& id, const std::string& list)>& write) {
  for (const TaggedRow& row : rows) {
    auto kept = without_entry_ids(row.list, dropped);
    if (!kept) continue;
    // Rows handed to `write` before the failure stay written unless the caller undoes them, for
    // example by running the sweep inside a transaction.
    if (Status written = write(row.id, *kept); !written) return written;
  }
  return {};
}

}  // namespace tavlen::timeline
