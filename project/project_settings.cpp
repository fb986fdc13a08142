// Project settings: reads and upserts of the key/value rows of `project_metadata`.
#include "project_settings.h"

namespace tavlen {

Result<std::optional<std::string>> read_project_setting(Database& db, std::string_view key) {
  auto stmt = db.prepare("SELECT value FROM project_metadata WHERE key = ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, key);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text_at(0));
}

Status write_project_setting(Database& db, std::string_view key, std::string_view value) {
  auto stmt = db.prepare(
      "INSERT INTO project_metadata (key, value) VALUES (?1, ?2)"
      " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, key).bind_text(2, value);
  return stmt->run();
}

Status delete_project_setting(Database& db, std::string_view key) {
  auto stmt = db.prepare("DELETE FROM project_metadata WHERE key = ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, key);
  return stmt->run();
}

}  // namespace tavlen
