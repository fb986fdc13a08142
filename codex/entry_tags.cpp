// The sweep of deleted entries' ids from the tag lists.
#include "codex/entry_tags.h"

#include <vector>

#include "binder/document_properties.h"
#include "timeline/linked_entry_ids.h"
#include "timeline/timeline_events.h"

namespace tavlen::codex {

// Removes deleted entries' ids from the tag lists of timeline events and documents. Events go to
// the timeline code's own sweep; documents are read into id and list pairs for the shared sweep,
// which stores a list through the callback. No transaction is opened here, so undoing the first
// table when the second fails is up to the caller.
Status sweep_tagged(project::Database& db, TaggedTable table, const std::unordered_set<std::string>& entry_ids) {
  if (table == TaggedTable::timeline_events) return timeline::drop_linked_entry_ids(db, entry_ids);
  auto documents = binder::tagged_documents(db);
  if (!documents) return documents.take_error();
  std::vector<timeline::TaggedRow> rows;
  rows.reserve(documents->size());
  for (binder::TaggedDocument& document : *documents) {
    // The strings are moved out, so `documents` must not be read after this loop.
    rows.push_back({std::move(document.id), std::move(document.linked_entry_ids)});
  }
  return timeline::sweep_entry_ids(rows, entry_ids, [&](const std::string& id, const std::string& list) {
    return binder::set_linked_entry_ids(db, id, list);
  });
}

Status sweep_linked_entry_ids(project::Database& db, const std::unordered_set<std::string>& entry_ids) {
  if (Status swept = sweep_tagged(db, TaggedTable::timeline_events, entry_ids); !swept) return swept;
  return sweep_tagged(db, TaggedTable::documents, entry_ids);
}

}  // namespace tavlen::codex
