// Creating binder nodes: the one insert that every part of the program uses for a single new
// document, and the turning of an index among siblings into a stored position.
//
// Command (locks the open project's database for the whole creation):
//   "create_document" {parentId?, name, docType, position} -> create_document_at, answered as the
//       new Document exactly as built
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "binder/document_record.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::binder {

// Inserts a fully built record, every one of its fields stored. With a parent, the siblings at
// the record's position or later first move up by one, so the new node stands before the one
// that had the position. The content is stored in its stored form. The shift and the insert are
// two statements: an insert that fails leaves the siblings shifted (same order, with a gap).
tavlen::Status create_document(project::Database& db, const Document& doc);

// Inserts a fully built record as `create_document` does, but moves no sibling: the record's
// position is taken as its place. For a batch that appends new children in order with positions
// it set itself (an import), where a shift per insert would read every sibling each time.
tavlen::Status insert_document(project::Database& db, const Document& doc);

// The position a node placed at `index` among the parent's current children takes: the position
// of the child at that index (a negative index counts as 0), else the last position plus one,
// else 0.
tavlen::Result<std::int32_t> position_for_index(project::Database& db, std::string_view parent_id,
                                                std::int32_t index);

// The number of children of a parent.
tavlen::Result<std::int32_t> count_children(project::Database& db, std::string_view parent_id);

// The position of a new last child: the highest position among the children plus one, 0 without
// children. Appending callers use this rather than the number of children, which would land in
// the middle when positions have gaps.
tavlen::Result<std::int32_t> next_child_position(project::Database& db, std::string_view parent_id);

// The refusal of a new document whose parent is gone (deleted in another window, say).
inline constexpr const char* kParentGone =
    "The document or folder to add this to no longer exists; it may have been deleted in another window.";

// A new, empty node, as "create_document" makes it.
struct NewDocument {
  std::optional<std::string> parent_id;  // none: a node at the top level
  std::string name;                      // stored unchanged (no trimming, empty allowed)
  std::string doc_type;                  // stored unchanged and unchecked
  std::int32_t position = 0;             // with a parent: the index among its children;
                                         // without one: the position itself
};

// Builds and inserts the node: a new id, one timestamp for created_at and updated_at, `content`
// (empty for a new, empty node; a special page's starting content), other text fields empty,
// "[]" linked entries, heading shown, everything optional absent. A parent that names no
// document answers kParentGone and nothing is written.
tavlen::Result<Document> create_document_at(project::Database& db, const NewDocument& request,
                                            const std::string& content = {});

}  // namespace tavlen::binder
