// Project settings: reads and upserts of the key/value rows of `project_metadata`, and the rules
// of the keys this folder owns.
#include "project/project_settings.h"

#include <charconv>

#include "common/json.h"
#include "common/json_read.h"
#include "common/text.h"
#include "project/stored_style.h"

namespace tavlen::project {

namespace {

// Every getter and setter here comes down to one prepared statement on one row, with the key and
// value bound as parameters and never joined into the SQL. Getters that return a Result pass a
// database error on; the others turn it into the same default as a missing row. Nothing here takes
// a lock, so callers sharing the database must hold theirs around each call.
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// A failed read and a missing row both come out as none, so callers can't tell them apart.
std::optional<std::string> read_or_none(Database& db, std::string_view key) {
  auto value = read_project_setting(db, key);
  return value ? *value : std::nullopt;
}

}  // namespace

Result<std::optional<std::string>> read_project_setting(Database& db, std::string_view key) {
  auto stmt = db.prepare("SELECT value FROM project_metadata WHERE key = ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, key);
  auto row = stmt->step();
  if (!row) return row.take_error();
  // The step succeeded but found no row, which is an answer and not an error.
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text_at(0));
}

Status write_project_setting(Database& db, std::string_view key, std::string_view value) {
  // The conflict clause needs a primary key or unique constraint on key; without one SQLite
  // refuses the statement.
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

std::string get_project_mode(Database& db) { return read_or_none(db, "project_mode").value_or("fiction"); }

Status set_project_mode(Database& db, std::string_view mode) { return write_project_setting(db, "project_mode", mode); }

Result<std::optional<std::string>> get_project_title(Database& db) { return read_project_setting(db, "project_title"); }

Status set_project_title(Database& db, std::string_view title) {
  return write_project_setting(db, "project_title", title);
}

std::string get_project_author(Database& db, const Services& services) {
  std::string stored = read_or_none(db, "project_author").value_or("");
  // A stored name of only white space counts as unset, but " Ann " is returned with its spaces.
  if (stored.find_first_not_of(kWhiteSpace) != std::string::npos) return stored;
  auto style = load_project_style(db, services);
  if (!style) return {};
  const Json* author = json_at(*style, {"book_metadata", "author"});
  if (!author || !author->is_string()) return {};
  return tavlen::trimmed(author->get<std::string>());
}

bool get_clean_shutdown(Database& db) { return read_or_none(db, "clean_shutdown") == "1"; }

std::optional<std::string> get_export_settings(Database& db) { return read_or_none(db, "export_settings"); }

std::optional<std::string> get_binder_expansion(Database& db) { return read_or_none(db, "binder_expansion"); }

Status check_binder_expansion(std::string_view expansion) {
  auto read = tavlen::parse_json_text(expansion);
  if (!read) return read.take_error();
  const Json& value = *read;
  bool shaped = value.is_object();
  // An array such as [true] stays refused because shaped starts false; {} passes, as the loop has
  // nothing to refuse.
  for (const auto& [id, expanded] : value.items()) shaped = shaped && expanded.is_boolean();
  if (!shaped) return err("binder expansion must be an object of id → true/false");
  return {};
}

Status set_binder_expansion(Database& db, std::string_view expansion) {
  return write_project_setting(db, "binder_expansion", expansion);
}

Result<std::optional<std::string>> get_last_open_doc_id(Database& db) {
  return read_project_setting(db, "last_open_doc_id");
}

Status set_last_open_doc_id(Database& db, std::string_view doc_id) {
  return write_project_setting(db, "last_open_doc_id", doc_id);
}

std::int64_t get_words_at_last_backup(Database& db) {
  auto value = read_project_setting(db, "words_at_last_backup");
  if (!value || !*value) return 0;
  return parse_setting_integer(**value).value_or(0);
}

Status set_words_at_last_backup(Database& db, std::int64_t words) {
  return write_project_setting(db, "words_at_last_backup", std::to_string(words));
}

std::optional<std::int64_t> parse_setting_integer(std::string_view text) {
  // from_chars takes a "-" but not a "+", and a sign must be followed by digits.
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Refuses a second sign: "+-5" leaves "-5" here, which from_chars would accept.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  // Steps back onto the "-" so that from_chars applies the sign itself; the lowest 64-bit value
  // has no positive counterpart to negate afterwards.
  const char* first = negative ? digits.data() - 1 : digits.data();
  const char* last = digits.data() + digits.size();
  auto [end, error] = std::from_chars(first, last, value);
  // "12.5" stops at the point, so end falls short of last; "9223372036854775808" is one too large
  // and sets error.
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace tavlen::project
