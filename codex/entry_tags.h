// Tagging documents with codex entries, and the sweep that removes deleted entries' ids from the
// tag lists of timeline events and documents.
//
// Command (locks the open project's database for its run):
//   "update_document_linked_entries" {id, linkedEntryIds} -> binder::set_linked_entry_ids, null
#pragma once

#include <string>
#include <unordered_set>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// The two tables whose rows carry tag lists.
enum class TaggedTable { timeline_events, documents };

// Drops the ids from every list of one table, rewriting compactly only the lists that change;
// lists that are not JSON arrays of strings stay as they are. The first failure is the answer.
Status sweep_tagged(project::Database& db, TaggedTable table, const std::unordered_set<std::string>& entry_ids);

// The sweep of both tables, timeline events first, as deleting entries needs it.
Status sweep_linked_entry_ids(project::Database& db, const std::unordered_set<std::string>& entry_ids);

}  // namespace tavlen::codex
