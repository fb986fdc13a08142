// The Trash: trashing a document with its subtree, restoring it (with the trashed folders above
// it), deleting documents for good and emptying the Trash.
//
// Commands (each locks the open project's database for its whole run; all but "delete_document"
// first ensure the root folders with seed_system_folders and use their ids):
//   "trash_document" {id}    -> trash_document
//   "restore_document" {id}  -> restore_document
//   "delete_document" {id}   -> delete_document_recursive
//   "empty_trash"            -> empty_trash
#pragma once

#include <string_view>

#include "binder/root_folders.h"
#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::binder {

// Moves the document under the Trash, remembering its parent and position in original_parent_id
// and original_position; renumbers nothing and leaves updated_at alone. Root folders are refused,
// and so is a document that holds the Trash in its subtree.
tavlen::Status trash_document(project::Database& db, std::string_view id, std::string_view trash_id);

// Whether the document is the Trash or lies below it, looking at the document and at most 999 of
// its ancestors. An ancestor that does not exist answers "Query returned no rows".
tavlen::Result<bool> is_within_trash(project::Database& db, std::string_view id, std::string_view trash_id);

// Brings a document in the Trash back, with the trashed folders above it, in one savepoint (a
// failure changes nothing). A trashed document returns to its remembered parent at its
// remembered position, or one after it when a sibling now holds it, later siblings moving up by
// one. It goes to the end of its root folder instead (Notes for a note, Research for an imported
// file, Draft for anything else) when that parent no longer exists, when the parent now lies
// inside the document's own subtree, or when the document lies directly in the Trash without a
// remembered origin. A trashed root folder goes back to the top level. A document that is not in
// the Trash is refused with a sentence, as is a chain of trashed folders deeper than 1000.
tavlen::Status restore_document(project::Database& db, std::string_view id,
                                const binder::SystemFolderIds& roots);

// Deletes the document and its subtree, children first, each with what `services.documents_deleted`
// deletes with it (the timeline events linked to it; their snapshots, comments, field values and
// word targets go by the schema's cascades; their statistics rows stay). Refused when the subtree
// holds a root folder. An id that names no row deletes nothing and succeeds. Runs in one
// savepoint: a failure deletes nothing.
tavlen::Status delete_document_recursive(project::Database& db, const project::Services& services,
                                         std::string_view id);

// Deletes every child of the Trash with its subtree as above, in one savepoint; the Trash itself
// stays.
tavlen::Status empty_trash(project::Database& db, const project::Services& services, std::string_view trash_id);

}  // namespace tavlen::binder
