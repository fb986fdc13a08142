// Duplicating subtrees: each chosen document is copied with everything below it, right after
// itself, as new rows with new ids that carry its properties, text (with renewed comment anchors),
// comments, custom field values, stored counts and word target.
//
// Command (locks the open project's database from the first read to the commit):
//   "duplicate_documents" {ids} -> duplicate_documents, the new ids of the copied subtree roots
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::binder {

// Copies each subtree in one savepoint; any failure leaves nothing of the duplication, not even
// the sibling shifts. An id inside another chosen id's subtree is copied with that one; an id
// given twice is copied twice; root folders are skipped. Each copy stands right after its source
// and its root's name gets " (copy)". An id that names no row answers "Query returned no rows".
tavlen::Result<std::vector<std::string>> duplicate_documents(project::Database& db,
                                                             const std::vector<std::string>& ids);

// Old comment anchor to new anchor, for one copied document.
using AnchorMap = std::map<std::string, std::string>;

// Gives every comment mark in a document's content (at any depth) a new anchor, the same old
// anchor the same new one; "global" stays. New anchors are recorded in the map.
void remap_comment_anchors(tavlen::Json& value, AnchorMap& anchors);

namespace duplicate {

// A value written in place of a copied column.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Overrides = std::vector<std::pair<std::string_view, SqlValue>>;

// A table whose rows follow a document when it is copied: its key column and every column it
// has, fixed here so that no SQL is ever built from names read out of a project file. A column
// added to one of these tables must be added to its list (a test compares the lists with the
// schema).
struct CopiedTable {
  const char* name;
  const char* key;
  std::vector<const char*> columns;
};

extern const CopiedTable kDocuments;
extern const CopiedTable kComments;
extern const CopiedTable kCustomFieldValues;
extern const CopiedTable kDocumentStats;
extern const CopiedTable kDocumentTargets;

// Copies every row of the table whose key column equals the key value, inside SQLite, writing the
// overrides in place of the columns they name. Answers the number of rows inserted.
tavlen::Result<std::int64_t> copy_rows(project::Database& db, const CopiedTable& table,
                                       std::string_view key_value, const Overrides& overrides);

// Copies one document and, depth first, its children under the copy, at the given time. The new
// name is given for the root of a copied subtree only. Answers the new id.
tavlen::Result<std::string> copy_tree(project::Database& db, std::string_view source_id,
                                      const std::optional<std::string>& new_parent, std::int64_t new_position,
                                      const std::optional<std::string>& new_name, const std::string& time);

}  // namespace duplicate
}  // namespace tavlen::binder
