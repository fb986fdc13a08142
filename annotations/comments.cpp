// Comments: reads and writes of the `comments` table.
#include "annotations/comments.h"

#include "common/clock.h"
#include "common/ids.h"
#include "project/project_settings.h"
#include "project/sql_params.h"

namespace tavlen::annotations {

namespace sql = project::sql;
using tavlen::Result;

namespace {

// Both SELECTs use this list and read_comment depends on its order: six texts first, then
// is_resolved at index 6. A column added before the last one shifts that index.
constexpr const char* kColumns = "id, document_id, anchor_id, content, author, created_at, is_resolved";

// A row of kColumns.
Result<Comment> read_comment(const project::Statement& row) {
  Comment comment;
  // The targets are listed in the order of kColumns. A failure here ends the read of the row with
  // its error, before is_resolved is looked at.
  tavlen::Status texts = sql::text_columns(row, {{&comment.id, "id"},
                                                 {&comment.document_id, "document_id"},
                                                 {&comment.anchor_id, "anchor_id"},
                                                 {&comment.content, "content"},
                                                 {&comment.author, "author"},
                                                 {&comment.created_at, "created_at"}});
  if (!texts) return texts.take_error();
  auto resolved = sql::integer_column(row, 6, "is_resolved");
  if (!resolved) return resolved.take_error();
  comment.is_resolved = *resolved != 0;
  return comment;
}

}  // namespace

// Assigning a fresh object first drops whatever the JSON value held before. The resolved flag goes
// out as a boolean, though the table stores an integer.
void to_json(tavlen::Json& json, const Comment& comment) {
  json = tavlen::Json::object();
  json["id"] = comment.id;
  json["document_id"] = comment.document_id;
  json["anchor_id"] = comment.anchor_id;
  json["content"] = comment.content;
  json["author"] = comment.author;
  json["created_at"] = comment.created_at;
  json["is_resolved"] = comment.is_resolved;
}

// For a folder A in the Trash with a document B inside it, the first SELECT yields A and the
// recursive one adds B, so comments on both are left out. In a project with no row of the role
// 'trash' the set is empty, NOT IN holds for each row and all comments are answered. The order
// compares created_at as text, which is time order as long as the stamps share one format.
Result<std::vector<Comment>> get_all_comments(project::Database& db) {
  // Everything below the Trash folder, however deep; the folder itself is not collected. UNION
  // (not UNION ALL) ends the walk even if a parent loop slipped past the repair at opening.
  auto stmt = sql::prepare(db, std::string("WITH RECURSIVE trashed(id) AS ("
                                           " SELECT d.id FROM documents d JOIN documents t ON d.parent_id = t.id"
                                           " WHERE t.system_role = 'trash'"
                                           " UNION SELECT d.id FROM documents d JOIN trashed ON d.parent_id = trashed.id)"
                                           " SELECT ") +
                                   kColumns +
                                   " FROM comments WHERE document_id NOT IN (SELECT id FROM trashed)"
                                   " ORDER BY created_at ASC");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_comment);
}

Result<std::vector<Comment>> get_comments_for_document(project::Database& db, std::string_view document_id) {
  auto stmt = sql::prepare(db, std::string("SELECT ") + kColumns + " FROM comments WHERE document_id = ?1 ORDER BY created_at ASC",
                           {document_id});
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_comment);
}

// The values stand in the order of the column list. All seven come from the caller, so a comment
// can be inserted already resolved or with an old date. The flag is written as 1 or 0, which
// read_comment turns back into a boolean.
tavlen::Status insert_comment(project::Database& db, const Comment& comment) {
  return sql::run(db,
                  "INSERT INTO comments (id, document_id, anchor_id, content, author, created_at, is_resolved)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                  {comment.id, comment.document_id, comment.anchor_id, comment.content, comment.author,
                   comment.created_at, std::int64_t{comment.is_resolved ? 1 : 0}});
}

Result<Comment> add_comment(project::Database& db, const project::Services& services, std::string_view document_id, std::string_view anchor_id,
                            std::string_view content) {
  // The flag is_resolved is not set below, as its default of false is what a new comment needs.
  Comment comment;
  comment.author = project::get_project_author(db, services);
  comment.id = tavlen::new_uuid();
  comment.created_at = tavlen::now_rfc3339();
  comment.document_id = document_id;
  comment.anchor_id = anchor_id;
  comment.content = content;
  // The comment is answered only after the row is in; on failure the built one is dropped and the
  // database's error goes out instead.
  if (tavlen::Status inserted = insert_comment(db, comment); !inserted) return inserted.take_error();
  return comment;
}

// The creation time is left alone, so an edited comment keeps its place in the lists.
tavlen::Status update_comment(project::Database& db, std::string_view id, std::string_view content) {
  return sql::run(db, "UPDATE comments SET content = ?1 WHERE id = ?2", {content, id});
}

// Resolving twice does no harm: the second call writes the same 1 again.
tavlen::Status resolve_comment(project::Database& db, std::string_view id) {
  return sql::run(db, "UPDATE comments SET is_resolved = 1 WHERE id = ?1", {id});
}

tavlen::Status delete_comment(project::Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM comments WHERE id = ?1", {id});
}

}  // namespace tavlen::annotations
