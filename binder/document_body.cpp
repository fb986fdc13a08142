// A document's body: read, store, save and replace.
#include "binder/document_body.h"

#include <optional>

#include "document/pasted_text.h"
#include "project/sql_params.h"

namespace tavlen::binder {

using project::Database;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace {

// The stored body of a document: the text, none when the document does not exist, or the
// database's error.
Result<std::optional<std::string>> stored_body(Database& db, std::string_view id) {
  auto stmt = project::sql::prepare(db, "SELECT content FROM documents WHERE id = ?1", {id});
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text_at(0));
}

// The body stored before a change: an unreadable one counts as empty, so that the whole new body
// is the change; a missing document answers `missing`.
Result<std::string> body_before(Database& db, std::string_view id, const char* missing) {
  auto body = stored_body(db, id);
  if (!body) return std::string();
  if (!*body) return tavlen::err(missing);
  return std::move(**body);
}

}  // namespace

Result<std::string> get_document_content(Database& db, std::string_view id) {
  auto body = stored_body(db, id);
  if (!body) return body.take_error();
  if (!*body) return tavlen::err("Query returned no rows");
  return pasted_text::to_editor(**body);
}

Status update_document_content(Database& db, std::string_view id, std::string_view content) {
  const std::string stored = pasted_text::to_stored(content);
  const std::string now = tavlen::now_rfc3339();
  // Matches no row when the body is unchanged, so an unchanged save keeps its updated_at.
  return project::sql::run(db,
                          "UPDATE documents SET content = ?1, updated_at = ?2 WHERE id = ?3 AND content IS NOT ?1",
                          {stored, now, id});
}

Result<Json> save_document(Database& db, const project::Services& services, std::string_view id,
                           std::string_view content, tavlen::SystemTime now) {
  auto before = body_before(db, id, kNoSuchDocument);
  if (!before) return before.take_error();
  if (Status stored = update_document_content(db, id, content); !stored) return stored.take_error();
  if (!services.body_saved) return Json::object();
  return services.body_saved(db, project::BodyChange{id, *before, content, now});
}

Status replace_document_text(Database& db, const project::Services& services, std::string_view id,
                             std::string_view content, tavlen::SystemTime now) {
  auto before = body_before(db, id, "This document no longer exists, so it could not be restored.");
  if (!before) return before.take_error();
  if (Status stored = update_document_content(db, id, content); !stored) return stored;
  if (!services.body_replaced) return {};
  return services.body_replaced(db, project::BodyChange{id, *before, content, now});
}

}  // namespace tavlen::binder
