// A document's body: its read in the editor's form, its store, and the two changes that the
// statistics learn of through the services record: a save from the editor, which is writing, and
// a replace, which is not (a snapshot restore). This folder is the only one that writes a body.
//
// Commands (each locks the open project's database for its call):
//   "get_document_content" {id}  -> get_document_content; "Query returned no rows" for an unknown id
//   "update_document_content" {id, content, wordCount?, charCount?, pastedWords?}
//       -> save_document, answered as `Services::body_saved` answers; the three numbers are
//          decoded and not used: every count comes from the content.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::binder {

// A document's body in editor form; an error when the document does not exist.
tavlen::Result<std::string> get_document_content(project::Database& db, std::string_view id);

// Stores a body given in editor form and nothing else (compile's picture repair, the import's
// chapter marking). An unchanged body keeps its updated_at; an unknown id changes nothing.
tavlen::Status update_document_content(project::Database& db, std::string_view id, std::string_view content);

// The answer to a save of a document that is not stored, and to one while no book is open.
inline constexpr const char* kNoSuchDocument = "This document no longer exists, so its changes could not be saved.";
inline constexpr const char* kNoBookOpen = "No book is open, so these changes could not be saved.";

// Notes documents' stored bodies (by id, as `body_digest` of the stored text) as this process has
// read them, each that it has neither read nor written before: what the window shows of a document
// starts from there.
std::size_t body_digest(std::string_view stored);
void note_bodies_read(project::Database& db, const std::vector<std::pair<std::string, std::size_t>>& bodies);

// Saves a body given in editor form at `now`: stores it (an unchanged body leaves updated_at
// alone), then tells `services.body_saved` and answers what it answers (an empty object without
// it). When the stored body is not the one this process last read or wrote (another window wrote
// it since), `services.body_overtaken` keeps it apart first and the answer says how, as
// "keptApart". A document that does not exist answers an error and nothing is written. Statements run one
// by one: a failure answers the database's message and keeps what was written before it.
tavlen::Result<tavlen::Json> save_document(project::Database& db, const project::Services& services,
                                           std::string_view id, std::string_view content, tavlen::SystemTime now);

// Replaces a body so that the change is not writing (a snapshot restore): stores it and tells
// `services.body_replaced`. A document that does not exist answers an error.
tavlen::Status replace_document_text(project::Database& db, const project::Services& services, std::string_view id,
                                     std::string_view content, tavlen::SystemTime now);

}  // namespace tavlen::binder
