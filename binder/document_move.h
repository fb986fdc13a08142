// Moving a document with its subtree to a new parent and an index among that parent's children.
//
// Command (locks the open project's database from the first check to the commit):
//   "move_document" {id, parentId?, position} -> move_document (null for the top level)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::binder {

// Places the document at `index` among the new parent's other children (an index past the end,
// or a negative one, appends) and renumbers that parent's children from 0 without gaps, and the
// old parent's as well when the parent changes. Only parent_id and the positions change;
// updated_at and the remembered trash origin stay.
//
// Refused, with nothing written, when a new parent is given and it is the document itself ("Cannot
// move a document into itself"), lies inside the document's subtree ("Cannot move a folder into
// its own descendant"), the document is a root folder (root folders stay at the top level), or a
// part would land directly in a chapter ("Cannot move a Part directly inside a Chapter"). A
// document, new parent or ancestor that does not exist answers "Query returned no rows". The
// renumbering runs in one savepoint: a failure leaves the table as it was.
tavlen::Status move_document(project::Database& db, std::string_view id,
                             const std::optional<std::string>& new_parent, std::int32_t index);

}  // namespace tavlen::binder
