// Lists of codex entry ids kept as JSON text (an event's or a document's `linked_entry_ids`): the
// compact form a batch stores, and the removal of deleted entries' ids.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/result.h"

namespace tavlen::timeline {

// The text of a JSON array of strings written again compactly (ids in order, repeats kept); "[]"
// for anything else: no text, text that is not JSON, JSON of another shape, an array holding
// something other than strings.
std::string compact_entry_ids(const std::optional<std::string>& text);

// The list without the ids in `dropped` (wherever and however often they occur), written
// compactly; none when the text is not a JSON array of strings or names none of them, so that such
// a list keeps its bytes.
std::optional<std::string> without_entry_ids(std::string_view text, const std::unordered_set<std::string>& dropped);

// One tagged row of a table: its id and its list text.
struct TaggedRow {
  std::string id;
  std::string list;
};

// The sweep of deleted entries' ids over the rows of one table, read beforehand: every row whose
// list changes is handed to `write` with its new text, in order; the first failure ends it.
Status sweep_entry_ids(const std::vector<TaggedRow>& rows, const std::unordered_set<std::string>& dropped,
                       const std::function<Status(const std::string& id, const std::string& list)>& write);

}  // namespace tavlen::timeline
