// Deep recovery of a damaged project: the schema replayed and every readable row copied into a
// new project file beside the damaged one, which is only ever read.
#include "project/recovery.h"

#include <cstdio>
#include <set>

#include "common/applog.h"
#include "common/text.h"
#include "project/backup_archive.h"
#include "project/internal/sqlite_cells.h"
#include "project/sql_params.h"

namespace tavlen::project::recovery {

namespace {

void log_line(const std::string& line) {
  std::fprintf(stderr, "[recovery] %s\n", line.c_str());
  applog::log("recovery", line);
}

std::string quote_ident(const std::string& name) { return "\"" + name + "\""; }

std::string joined_columns(const std::vector<std::string>& columns) {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += quote_ident(columns[i]);
  }
  return out;
}

struct SchemaEntry {
  std::string type;
  std::string name;
  std::string sql;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Takes the next word of `text` from `at` (after white space), upper-cased ASCII.
std::string next_word(std::string_view text, size_t& at) {
  while (at < text.size() && is_space(text[at])) ++at;
  std::string word;
  while (at < text.size()) {
    char c = text[at];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) break;
    word += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    ++at;
  }
  return word;
}

// Whether the stored text opens as the statement its schema entry claims to be: CREATE TABLE for
// a table, CREATE [UNIQUE] INDEX for an index.
bool opens_as(const SchemaEntry& entry) {
  size_t at = 0;
  if (next_word(entry.sql, at) != "CREATE") return false;
  std::string word = next_word(entry.sql, at);
  if (entry.type == "table") return word == "TABLE";
  if (word == "UNIQUE") word = next_word(entry.sql, at);
  return entry.type == "index" && word == "INDEX";
}

// Runs one schema entry on the copy. The text comes from the damaged file, so it is taken only as
// one CREATE TABLE or CREATE INDEX statement, prepared on its own; anything else is refused.
Status replay(project::Database& copy, const SchemaEntry& entry) {
  constexpr const char* kNotSingle = "not a single CREATE TABLE or CREATE INDEX statement";
  if (!opens_as(entry)) return err(kNotSingle);
  std::string_view tail;
  auto stmt = copy.prepare_first(entry.sql, tail);
  if (!stmt) return stmt.take_error();
  if (stmt->empty()) return err(kNotSingle);
  // Only white space, comments and semicolons may follow the statement.
  while (!tail.empty()) {
    std::string_view next;
    auto more = copy.prepare_first(tail, next);
    if (!more || !more->empty()) return err(kNotSingle);
    if (next.size() == tail.size()) break;
    tail = next;
  }
  auto row = stmt->step();
  if (!row) return row.take_error();
  return {};
}

const char* kind_name(RecoveryKind kind) {
  switch (kind) {
    case RecoveryKind::snapshot: return "Snapshot";
    case RecoveryKind::backup: return "Backup";
    case RecoveryKind::partial_repair: return "PartialRepair";
    case RecoveryKind::unrecoverable: return "Unrecoverable";
  }
  return "Unrecoverable";
}

// The report's line for a documents row whose cells of the wrong kind were replaced.
RecoveredDoc mended_document(const std::vector<std::string>& columns, const std::vector<Value>& row) {
  RecoveredDoc doc;
  doc.source = {RecoveryKind::partial_repair, ""};
  for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
    const std::string* text = std::get_if<std::string>(&row[i]);
    if (!text) continue;
    if (columns[i] == "id") doc.id = *text;
    if (columns[i] == "name") doc.name = *text;
  }
  return doc;
}

bool has_detail(RecoveryKind kind) {
  return kind == RecoveryKind::snapshot || kind == RecoveryKind::backup;
}

}  // namespace

Status replay_schema_entry(project::Database& copy, const std::string& type, const std::string& sql) {
  return replay(copy, SchemaEntry{type, "", sql});
}

bool is_damaged_file_error(const project::DbCodes& codes) {
  if (codes.primary == SQLITE_CORRUPT || codes.primary == SQLITE_NOTADB) return true;
  switch (codes.extended) {
    case SQLITE_IOERR_SHORT_READ:
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMLOCK:
    case SQLITE_IOERR_SHMMAP:
      return true;
    default:
      return false;
  }
}

void to_json(tavlen::Json& json, const RecoverySource& source) {
  json = tavlen::Json::object();
  json["kind"] = kind_name(source.kind);
  if (has_detail(source.kind)) json["detail"] = source.detail;
}

void from_json(const tavlen::Json& json, RecoverySource& source) {
  std::string kind = json.at("kind").get<std::string>();
  if (kind == "Snapshot") {
    source.kind = RecoveryKind::snapshot;
  } else if (kind == "Backup") {
    source.kind = RecoveryKind::backup;
  } else if (kind == "PartialRepair") {
    source.kind = RecoveryKind::partial_repair;
  } else if (kind == "Unrecoverable") {
    source.kind = RecoveryKind::unrecoverable;
  } else {
    throw tavlen::Json::other_error::create(501, "unknown recovery source kind " + kind, &json);
  }
  source.detail = has_detail(source.kind) ? json.at("detail").get<std::string>() : std::string();
}

std::string debug_text(const RecoverySource& source) {
  std::string out = kind_name(source.kind);
  if (has_detail(source.kind)) out += "(" + tavlen::debug_quoted(source.detail) + ")";
  return out;
}

void to_json(tavlen::Json& json, const RecoveredDoc& doc) {
  json = tavlen::Json::object();
  json["id"] = doc.id;
  json["name"] = doc.name;
  json["source"] = doc.source;
}

void from_json(const tavlen::Json& json, RecoveredDoc& doc) {
  doc.id = json.at("id").get<std::string>();
  doc.name = json.at("name").get<std::string>();
  doc.source = json.at("source").get<RecoverySource>();
}

bool is_safe_ident(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

Result<std::vector<ColInfo>> table_info(project::Database& db, const std::string& table) {
  std::vector<ColInfo> columns;
  if (!is_safe_ident(table)) return columns;
  auto stmt = db.prepare("PRAGMA table_info(" + quote_ident(table) + ")");
  if (!stmt) return stmt.take_error();
  Status walked = stmt->each_row([&] {
    ColInfo column;
    auto text = [&](int index) { return tavlen::utf8_lossy(stmt->text_at(index)); };
    column.name = text(1);
    column.declared_type = text(2);
    column.not_null = stmt->int_at(3) != 0;
    if (!stmt->is_null(4)) column.default_value = text(4);
    columns.push_back(std::move(column));
  });
  if (!walked) return walked.take_error();
  return columns;
}

Result<std::vector<std::string>> column_names(project::Database& db, const std::string& table) {
  auto info = table_info(db, table);
  if (!info) return info.take_error();
  std::vector<std::string> names;
  for (const ColInfo& column : *info) {
    if (is_safe_ident(column.name)) names.push_back(column.name);
  }
  return names;
}

Result<std::vector<Value>> try_read_row(project::Database& db, const std::string& table,
                                        const std::vector<std::string>& columns,
                                        std::int64_t rowid) {
  auto stmt = db.prepare("SELECT " + joined_columns(columns) + " FROM " + quote_ident(table) + " WHERE rowid=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_int(1, rowid);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return err("no row " + std::to_string(rowid) + " in " + table);
  std::vector<Value> values;
  values.reserve(columns.size());
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    auto value = project::recovery::sqlite::read_value(*stmt, i);
    if (!value) return err("column " + columns[i] + " of " + table + " cannot be read");
    values.push_back(std::move(*value));
  }
  return values;
}

Result<int> insert_row(project::Database& db, const std::string& table,
                       const std::vector<std::string>& columns, const std::vector<Value>& values) {
  std::string placeholders;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) placeholders += ", ";
    placeholders += "?" + std::to_string(i + 1);
  }
  auto stmt = db.prepare("INSERT INTO " + quote_ident(table) + " (" + joined_columns(columns) + ") VALUES (" +
                         placeholders + ")");
  if (!stmt) return stmt.take_error();
  for (size_t i = 0; i < values.size() && i < columns.size(); ++i) {
    project::recovery::sqlite::bind_value(*stmt, static_cast<int>(i + 1), values[i]);
  }
  if (Status written = stmt->run(); !written) return written.take_error();
  return static_cast<int>(db.changes());
}

namespace {

// Whether a documents row has no id to be found by: NULL or the empty text.
bool lacks_id(const std::vector<std::string>& columns, const std::vector<Value>& row) {
  for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
    if (columns[i] != "id") continue;
    const std::string* text = std::get_if<std::string>(&row[i]);
    return std::holds_alternative<std::monostate>(row[i]) || (text && text->empty());
  }
  return false;
}

}  // namespace

Result<RecoveryOutcome> deep_recover(const fs::path& damaged, const fs::path& backup_folder,
                                     const std::string& stem) {
  // Read-only: whatever happens here, the damaged original stays exactly as it was.
  auto opened_source = project::Database::open_read_only(damaged);
  if (!opened_source) return opened_source.take_error();
  project::Database& source = *opened_source;
  // A file cut short declares more pages than it has, which SQLite otherwise refuses outright;
  // with this switch it reads the pages that are there. The connection is read-only, so the
  // switch cannot write anything.
  if (Status lenient = source.exec("PRAGMA writable_schema=ON;"); !lenient) {
    return lenient.take_error();
  }

  fs::path folder = damaged.parent_path();
  if (folder.empty()) return err("Cannot resolve project folder");

  fs::path copy_path = folder / (stem + ".repaired.tavlen");
  const fs::path copy_journal(copy_path.native() + "-journal");
  std::error_code ignored;
  fs::remove(copy_path, ignored);
  // A journal left by an attempt that was cut short would otherwise be played into the new copy.
  fs::remove(copy_journal, ignored);
  auto opened_copy = project::Database::open_bare(copy_path);
  if (!opened_copy) return opened_copy.take_error();
  std::optional<project::Database> copy = std::move(*opened_copy);
  // The copy's journal (kept empty between its transactions) belongs to this copy alone: it goes
  // once the copy is closed, however the rebuild ends, and nothing of it stays beside the book.
  struct JournalRemoved {
    std::optional<project::Database>& copy;
    const fs::path& journal;
    ~JournalRemoved() {
      copy.reset();
      std::error_code ec;
      fs::remove(journal, ec);
    }
  } journal_removed{copy, copy_journal};
  if (Status ready = copy->exec("PRAGMA journal_mode=TRUNCATE; PRAGMA foreign_keys=OFF;"); !ready) {
    return ready.take_error();
  }

  std::vector<SchemaEntry> schema;
  // A file whose header is damaged is no database to SQLite at all: not one row of it can be
  // read, so the book is rebuilt from its newest backup archive alone (below).
  std::optional<std::string> unreadable;
  {
    auto scan = source.prepare(
        "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND type IN "
        "('table','index') ORDER BY rootpage");
    if (!scan && !is_damaged_file_error(source.last_codes())) return scan.take_error();
    if (!scan) {
      log_line("the file cannot be read as a database (" + scan.error() + "); only a backup can restore it");
      unreadable = scan.error();
    }
    // A read error part-way keeps the entries read before it.
    for (auto row = scan ? scan->step() : Result<bool>(false); row && *row; row = scan->step()) {
      auto type = project::recovery::sqlite::read_text(*scan, 0);
      auto name = project::recovery::sqlite::read_text(*scan, 1);
      auto sql = project::recovery::sqlite::read_text(*scan, 2);
      if (!type || !name || !sql) continue;
      schema.push_back({std::move(*type), std::move(*name), std::move(*sql)});
    }
  }

  // Indexes are made before any row arrives; views and triggers are left behind. A table whose
  // statement failed does not exist in the copy, so its rows are not copied: inserting them
  // would only fail and end the whole recovery.
  std::vector<std::string> tables;
  for (const SchemaEntry& entry : schema) {
    if (entry.name == "sqlite_sequence") continue;
    Status replayed = replay(*copy, entry);
    if (!replayed) {
      log_line("schema statement for " + entry.name + " failed, skipped: " + replayed.error());
      continue;
    }
    if (entry.type == "table" && is_safe_ident(entry.name)) tables.push_back(entry.name);
  }

  auto documents_info = unreadable ? Result<std::vector<ColInfo>>(std::vector<ColInfo>{}) : table_info(source, "documents");
  if (!documents_info) return documents_info.take_error();

  RecoveryOutcome outcome;
  outcome.repaired_path = copy_path;
  for (const std::string& table : tables) {
    auto columns = column_names(source, table);
    if (!columns) return columns.take_error();
    auto info = table_info(source, table);
    if (!info) return info.take_error();

    // The rows are listed twice, by the table itself and by whatever SQLite prefers (an index
    // that may still list rows whose pages are lost), so that a damaged index or a damaged table
    // alone hides none. A read error part-way keeps the rowids listed before it. Rows are then
    // copied in the order of their rowids.
    std::set<std::int64_t> rowids;
    for (const char* plan : {" NOT INDEXED", ""}) {
      auto scan = source.prepare("SELECT rowid FROM " + quote_ident(table) + plan);
      if (!scan) return scan.take_error();
      for (auto row = scan->step(); row && *row; row = scan->step()) rowids.insert(scan->int_at(0));
    }

    for (std::int64_t rowid : rowids) {
      auto row = try_read_row(source, table, *columns, rowid);
      // A cell of the wrong kind would stop the binder's reading of the copy as it stopped the
      // opening of the original.
      const bool mended = row && fit_to_columns(*info, *columns, *row);
      // A document without an id (a page of a file cut short reads as empty cells) can be
      // reached by nothing: it is rebuilt as an unreadable row is.
      if (row && !(table == "documents" && lacks_id(*columns, *row))) {
        auto inserted = insert_row(*copy, table, *columns, *row);
        if (!inserted) return inserted.take_error();
        if (mended) {
          log_line(table + "#" + std::to_string(rowid) + ": values of the wrong kind replaced");
          if (table == "documents") outcome.recovered.push_back(mended_document(*columns, *row));
        }
        continue;
      }
      if (table == "documents") {
        auto [doc, values] =
            reconstruct_document_row(source, backup_folder, stem, rowid, *columns, *documents_info);
        fit_to_columns(*info, *columns, values);
        auto inserted = insert_row(*copy, table, *columns, values);
        if (!inserted) return inserted.take_error();
        log_line("documents#" + std::to_string(rowid) + " (" + doc.name + ") reconstructed: " +
                 debug_text(doc.source));
        outcome.recovered.push_back(std::move(doc));
      } else {
        log_line(table + "#" + std::to_string(rowid) + ": unreadable row dropped");
      }
    }
  }

  auto restored = restore_from_newest_backup(*copy, backup_folder, stem, outcome.recovered);
  if (!restored) return restored.take_error();
  outcome.restored_from = std::move(*restored);
  // Without an archive nothing of an unreadable file comes back: SQLite's own reason is the answer.
  if (unreadable && outcome.restored_from.empty()) {
    copy.reset();
    fs::remove(copy_path, ignored);
    return err(*unreadable);
  }
  if (!outcome.restored_from.empty()) log_line("documents restored from " + outcome.restored_from);
  if (auto counted = project::sql::first_int(*copy, "SELECT COUNT(*) FROM documents"); counted && *counted) {
    outcome.documents = **counted;
  }

  if (Status on = copy->exec("PRAGMA foreign_keys=ON;"); !on) return on.take_error();
  std::string verdict;
  {
    auto check = copy->prepare("PRAGMA integrity_check");
    if (!check) return check.take_error();
    auto row = check->step();
    if (!row) return row.take_error();
    if (!*row) return err("The integrity check of the repaired copy answered nothing.");
    verdict = check->text_at(0);
  }
  // The copy is closed before it is handed over or deleted.
  copy.reset();
  if (verdict == "ok") return outcome;
  fs::remove(copy_path, ignored);
  return err("Deep recovery could not fully repair this project (integrity_check reported: " +
             verdict + "). Your original file was not changed.");
}

}  // namespace tavlen::project::recovery
