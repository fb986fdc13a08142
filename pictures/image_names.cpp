// The display-name table of pictures.
#include "pictures/image_names.h"

#include <cctype>

#include "common/text.h"

namespace tavlen::pictures {

// Keeps the names shown for stored pictures, one row per file name, and derives such names from
// paths. Both setters write through upsert_image_name; set_image_name turns to delete_image_name
// when the name is blank, and set_image_name_if_unset asks get_image_name first. Nothing here
// takes a lock, so callers must hold the database's.
tavlen::Result<std::optional<std::string>> get_image_name(project::Database& db, std::string_view filename) {
  auto stmt = db.prepare("SELECT display_name FROM image_names WHERE filename=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, filename);
  auto row = stmt->step();
  if (!row) return row.take_error();
  // No row is a success holding none, which callers can tell apart from a failed read.
  if (!*row) return std::optional<std::string>{};
  return std::optional<std::string>{stmt->text_at(0)};
}

tavlen::Result<std::map<std::string, std::string>> get_image_names(project::Database& db) {
  auto stmt = db.prepare("SELECT filename, display_name FROM image_names");
  if (!stmt) return stmt.take_error();
  std::map<std::string, std::string> names;
  tavlen::Status read = stmt->each_row([&] { names[stmt->text_at(0)] = stmt->text_at(1); });
  if (!read) return read.take_error();
  return names;
}

tavlen::Result<std::int64_t> delete_image_name(project::Database& db, std::string_view filename) {
  auto stmt = db.prepare("DELETE FROM image_names WHERE filename=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, filename);
  tavlen::Status done = stmt->run();
  if (!done) return done.take_error();
  // Read straight after the delete, since the count belongs to the statement run last.
  return db.changes();
}

namespace {

tavlen::Status upsert_image_name(project::Database& db, std::string_view filename, std::string_view name) {
  // The conflict clause needs `filename` to be unique in the table; `excluded` is the row that
  // could not be inserted, so its name replaces the old one.
  auto stmt = db.prepare(
      "INSERT INTO image_names (filename, display_name) VALUES (?1,?2) "
      "ON CONFLICT(filename) DO UPDATE SET display_name=excluded.display_name");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, filename).bind_text(2, name);
  return stmt->run();
}

}  // namespace

tavlen::Status set_image_name(project::Database& db, std::string_view filename, std::string_view name) {
  name = tavlen::trim_white_space(name);
  if (name.empty()) {
    auto removed = delete_image_name(db, filename);
    if (!removed) return removed.take_error();
    // The count is dropped: clearing a name that was never set succeeds too.
    return {};
  }
  return upsert_image_name(db, filename, name);
}

void set_image_name_if_unset(project::Database& db, std::string_view filename, std::string_view display_name) {
  auto current = get_image_name(db, filename);
  if (current && *current) return;
  (void)upsert_image_name(db, filename, display_name);
}

// Works from the end of the path: "pics/my_old--photo.jpg/" loses its slash, then the folder, then
// ".jpg", and "my_old--photo" becomes "my old photo". Only the last extension goes, so "a.tar.gz"
// gives "a.tar".
std::optional<std::string> derive_display_name_from_path(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::size_t cut = path.rfind('/');
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::size_t dot = last.rfind('.');
  // A leading full stop starts a hidden name rather than an extension.
  std::string_view stem = dot == std::string_view::npos || dot == 0 ? last : last.substr(0, dot);
  if (!tavlen::is_valid_utf8(stem)) return std::nullopt;
  std::string out;
  bool gap = false;
  for (char c : stem) {
    if (c == '-' || c == '_' || tavlen::is_blank(std::string_view(&c, 1))) {
      // A separator is only remembered, and written as one space when the next character arrives.
      // Leading ones are forgotten while `out` is empty, and trailing ones are never written, so
      // no trimming is needed.
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace tavlen::pictures
