// Document properties: name, synopsis, notes, label, status, type, chapter picture, heading
// visibility, and the flags that change nothing of the text (folder colour, separate book,
// exclusion from export, chapter kind, recovery note).
//
// Two families of writers. The change-only writers (update_document_meta, _name, _type,
// _title_image, _heading_visibility) write only when a value differs from the stored one (SQLite's
// "IS NOT", NULL compared as a value) and then set updated_at to now. The flag setters write
// unconditionally and never touch updated_at. Only the type conversion checks that the id exists;
// for the others an unknown id changes nothing and succeeds.
//
// Commands (each locks the open project's database for its run and answers null):
//   "update_document_meta" {id, synopsis, notes, labelId?, statusId?}  -> update_document_meta
//   "update_document_name" {id, name}                                -> update_document_name
//   "update_document_type" {id, docType}                             -> update_document_type
//   "update_document_color" {id, color?}                             -> set_document_color
//   "set_document_is_book" {id, isBook}                              -> set_document_is_book
//   "set_document_excluded_from_compile" {id, excluded}              -> set_document_excluded_from_compile
//   "set_chapter_kind" {id, kind?}                                   -> set_chapter_kind
//   "clear_recovery_note" {id}                                       -> clear_recovery_note
//   "update_document_heading_visibility" {id, showHeading}           -> update_document_heading_visibility
//   "get_system_folder_ids"        -> seed_system_folders, answered as {draftId, notesId, researchId, trashId}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::binder {

// Synopsis, notes, label and status together. A label or status id that names no row fails with
// SQLite's "FOREIGN KEY constraint failed"; absent clears it.
tavlen::Status update_document_meta(project::Database& db, std::string_view id, std::string_view synopsis,
                                    std::string_view notes, const std::optional<std::string>& label_id,
                                    const std::optional<std::string>& status_id);

// The name as given (the empty text included).
tavlen::Status update_document_name(project::Database& db, std::string_view id, std::string_view name);

// Converts a document to another type, clearing its chapter kind when the type changes. Refused:
// a root folder ("The Draft, Research, Notes and Trash folders can't be converted", even to its
// own type); a folder to anything but a part or a chapter ("A folder can be converted to a Part or
// a Chapter"); a part directly inside a chapter ("Cannot convert to Part while nested directly
// inside a Chapter"). Any other text is stored as the type. An unknown id, or a parent that names
// no row, answers "Query returned no rows".
tavlen::Status update_document_type(project::Database& db, std::string_view id, std::string_view new_type);

// The chapter picture's stored name; absent removes it.
tavlen::Status update_document_title_image(project::Database& db, std::string_view id,
                                           const std::optional<std::string>& picture);

// Whether the compiled book shows the heading (stored 1 or 0).
tavlen::Status update_document_heading_visibility(project::Database& db, std::string_view id, bool show);

// The folder icon's colour as the interface sends it; absent clears it. Any type, any form.
tavlen::Status set_document_color(project::Database& db, std::string_view id,
                                  const std::optional<std::string>& color);

// A part marked as a separate book; a document that is not a part is left alone.
tavlen::Status set_document_is_book(project::Database& db, std::string_view id, bool is_book);

// Left out of exports; any type.
tavlen::Status set_document_excluded_from_compile(project::Database& db, std::string_view id, bool excluded);

// "prologue" or "epilogue" exactly; anything else (absent, "", "Prologue") clears the kind. A
// document that is not a chapter is left alone.
tavlen::Status set_chapter_kind(project::Database& db, std::string_view id,
                                const std::optional<std::string>& kind);

// Removes the note that project recovery left on the document.
tavlen::Status clear_recovery_note(project::Database& db, std::string_view id);

// The codex entries a document is tagged with: the list text stored as given (JSON or not),
// updated_at untouched; an unknown id changes nothing.
tavlen::Status set_linked_entry_ids(project::Database& db, std::string_view id, std::string_view linked_entry_ids);

// A document's id and its tag list text.
struct TaggedDocument {
  std::string id;
  std::string linked_entry_ids;
};
// Every document whose tag list is not exactly "[]"; a row that cannot be read fails the whole read.
tavlen::Result<std::vector<TaggedDocument>> tagged_documents(project::Database& db);

}  // namespace tavlen::binder
