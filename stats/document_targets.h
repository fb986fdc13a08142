// Word targets of single documents, in the table `document_targets`, which loses a document's row
// with the document.
//
// Commands (each locks the open project's database for its call):
//   "get_document_targets"            -> get_document_targets, as {document id: words}
//   "set_document_targets" {ids, words?} -> set_document_targets (null)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "project/database.h"

namespace tavlen::stats {

tavlen::Result<std::map<std::string, std::int64_t>> get_document_targets(project::Database& db);

// Sets `words` as the target of every listed document when it is above 0, else removes their
// targets; all or nothing. An id that names no document fails with SQLite's foreign-key message.
tavlen::Status set_document_targets(project::Database& db, const std::vector<std::string>& ids,
                                    std::optional<std::int64_t> words);

}  // namespace tavlen::stats
