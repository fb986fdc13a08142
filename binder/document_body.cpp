// A document's body: read, store, save and replace.
#include "binder/document_body.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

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

// Each document's stored body as this process last read or wrote it, by the connection it came
// through (a book opened again starts afresh) and the document, as a digest of the stored text.
struct KnownBodies {
  std::mutex mutex;
  std::map<std::pair<std::uint64_t, std::string>, std::size_t> digests;
};

KnownBodies& known_bodies() {
  static KnownBodies known;
  return known;
}

std::optional<std::uint64_t> connection_of(Database& db) {
  auto mark = db.change_mark();
  if (!mark) return std::nullopt;
  return mark->connection;
}

void note_digest(std::uint64_t connection, std::string_view id, std::size_t digest, bool first_only) {
  auto key = std::make_pair(connection, std::string(id));
  if (first_only && known_bodies().digests.contains(key)) return;
  known_bodies().digests[std::move(key)] = digest;
}

void note_body(Database& db, std::string_view id, std::string_view stored, bool first_only) {
  const auto connection = connection_of(db);
  if (!connection) return;
  std::lock_guard lock(known_bodies().mutex);
  note_digest(*connection, id, body_digest(stored), first_only);
}

// Whether the stored body differs from the one this process last read or wrote (false when it has
// done neither).
bool changed_elsewhere(Database& db, std::string_view id, std::string_view stored) {
  const auto connection = connection_of(db);
  if (!connection) return false;
  KnownBodies& known = known_bodies();
  std::lock_guard lock(known.mutex);
  auto found = known.digests.find(std::make_pair(*connection, std::string(id)));
  return found != known.digests.end() && found->second != body_digest(stored);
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
  note_body(db, id, **body, true);
  return pasted_text::to_editor(**body);
}

std::size_t body_digest(std::string_view stored) { return std::hash<std::string_view>{}(stored); }

void note_bodies_read(Database& db, const std::vector<std::pair<std::string, std::size_t>>& bodies) {
  const auto connection = connection_of(db);
  if (!connection) return;
  std::lock_guard lock(known_bodies().mutex);
  for (const auto& [id, digest] : bodies) note_digest(*connection, id, digest, true);
}

Status update_document_content(Database& db, std::string_view id, std::string_view content) {
  const std::string stored = pasted_text::to_stored(content);
  const std::string now = tavlen::now_rfc3339();
  // Matches no row when the body is unchanged, so an unchanged save keeps its updated_at.
  Status written = project::sql::run(
      db, "UPDATE documents SET content = ?1, updated_at = ?2 WHERE id = ?3 AND content IS NOT ?1", {stored, now, id});
  if (written) note_body(db, id, stored, false);
  return written;
}

Result<Json> save_document(Database& db, const project::Services& services, std::string_view id,
                           std::string_view content, tavlen::SystemTime now) {
  auto before = body_before(db, id, kNoSuchDocument);
  if (!before) return before.take_error();
  // Another window wrote the document since this one read or wrote it: its text is kept apart
  // rather than replaced in silence.
  std::optional<Json> kept;
  if (services.body_overtaken && changed_elsewhere(db, id, *before) && *before != pasted_text::to_stored(content)) {
    auto overtaken = services.body_overtaken(db, id, pasted_text::to_editor(*before));
    if (!overtaken) return overtaken.take_error();
    kept = std::move(*overtaken);
  }
  if (Status stored = update_document_content(db, id, content); !stored) return stored.take_error();
  auto answer = services.body_saved ? services.body_saved(db, project::BodyChange{id, *before, content, now})
                                     : Result<Json>(Json::object());
  if (answer && kept) (*answer)["keptApart"] = std::move(*kept);
  return answer;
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
