// Two mends of deep recovery beyond copying rows: a cell of the wrong kind becomes its column's
// default, and the documents the damaged file lost come back from the newest backup archive.
#include <algorithm>
#include <charconv>
#include <set>

#include "project/backup_archive.h"
#include "project/internal/sqlite_cells.h"
#include "project/recovery.h"
#include "project/sql_params.h"

namespace tavlen::project::recovery {

namespace {

enum class Kind { text, integer, real, any };

// The column's affinity by SQLite's rules, reduced to what the readers of the rows expect.
Kind kind_of(const std::string& declared) {
  std::string upper;
  for (char c : declared) upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
  if (has("INT")) return Kind::integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return Kind::text;
  if (has("REAL") || has("FLOA") || has("DOUB")) return Kind::real;
  return Kind::any;
}

// The column's default as a value: its DEFAULT clause when it is a plain literal, else NULL for
// a column that allows it, else "Untitled" for a name, 0 or the empty text.
Value default_of(const ColInfo& column, Kind kind) {
  if (column.default_value) {
    const std::string& text = *column.default_value;
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
      std::string inner;
      for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        inner += text[i];
        if (text[i] == '\'' && i + 2 < text.size() && text[i + 1] == '\'') ++i;
      }
      return inner;
    }
    std::int64_t whole = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size()) {
      if (kind == Kind::real) return static_cast<double>(whole);
      return whole;
    }
  }
  if (!column.not_null) return std::monostate{};
  if (column.name == "name") return std::string("Untitled");
  if (kind == Kind::integer) return std::int64_t{0};
  if (kind == Kind::real) return 0.0;
  return std::string();
}

// The value made to fit its column, or nothing when it already fits.
std::optional<Value> fitted(const ColInfo& column, const Value& value) {
  const Kind kind = kind_of(column.declared_type);
  if (std::holds_alternative<std::monostate>(value)) {
    if (column.not_null) return default_of(column, kind);
    return std::nullopt;
  }
  switch (kind) {
    case Kind::text:
      if (const Blob* blob = std::get_if<Blob>(&value)) {
        if (tavlen::is_valid_utf8(blob->bytes)) return Value{blob->bytes};
        return default_of(column, kind);
      }
      return std::nullopt;  // a text column turns numbers into text itself
    case Kind::integer:
      if (const double* real = std::get_if<double>(&value)) {
        double whole = static_cast<double>(static_cast<std::int64_t>(*real));
        if (whole == *real) return Value{static_cast<std::int64_t>(*real)};
        return default_of(column, kind);
      }
      if (std::holds_alternative<std::int64_t>(value)) return std::nullopt;
      return default_of(column, kind);
    case Kind::real:
      if (std::holds_alternative<std::string>(value) || std::holds_alternative<Blob>(value)) {
        return default_of(column, kind);
      }
      return std::nullopt;
    case Kind::any:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string quote_name(const std::string& name) { return "\"" + name + "\""; }

Status exec(project::Database& db, const std::string& sql) { return db.exec(sql.c_str()); }

// The single number a query answers, or nothing when it fails.
std::optional<std::int64_t> number(project::Database& db, const std::string& sql) {
  auto counted = project::sql::first_int(db, sql);
  if (!counted) return std::nullopt;
  return *counted;
}

struct SchemaEntry {
  std::string type, name, sql;
};

// The tables and indexes of one attached schema ("main" or "bak").
std::vector<SchemaEntry> schema_of(project::Database& db, const std::string& schema) {
  std::vector<SchemaEntry> entries;
  auto scan = db.prepare("SELECT type, name, sql FROM " + schema +
                         ".sqlite_master WHERE sql IS NOT NULL AND type IN ('table','index') "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY rootpage");
  if (!scan) return entries;
  (void)scan->each_row([&] {
    auto type = project::recovery::sqlite::read_text(*scan, 0);
    auto name = project::recovery::sqlite::read_text(*scan, 1);
    auto sql = project::recovery::sqlite::read_text(*scan, 2);
    if (type && name && sql && is_safe_ident(*name)) entries.push_back({*type, *name, *sql});
  });
  return entries;
}

// The column names of `table` in `schema` ("main" or "bak"), safe names only.
std::vector<std::string> columns_in(project::Database& db, const std::string& schema, const std::string& table) {
  std::vector<std::string> names;
  auto stmt = project::sql::prepare(db, "SELECT name FROM pragma_table_info(?1, ?2)", {table, schema});
  if (!stmt) return names;
  (void)stmt->each_row([&] {
    auto name = project::recovery::sqlite::read_text(*stmt, 0);
    if (name && is_safe_ident(*name)) names.push_back(*name);
  });
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + quote_name(name);
  return out;
}

// The columns both copies of a table have, in the order of the repaired copy.
std::vector<std::string> shared_columns(project::Database& db, const std::string& table) {
  std::vector<std::string> main_columns = columns_in(db, "main", table);
  std::vector<std::string> backup_columns = columns_in(db, "bak", table);
  std::vector<std::string> shared;
  for (const std::string& name : main_columns) {
    if (std::find(backup_columns.begin(), backup_columns.end(), name) != backup_columns.end()) {
      shared.push_back(name);
    }
  }
  return shared;
}

std::optional<std::int64_t> document_count(project::Database& db, const std::string& schema) {
  return number(db, "SELECT COUNT(*) FROM " + schema + ".documents");
}

// The column that ties a table's rows to a document, or the empty text.
std::string document_key(project::Database& db, const std::string& table) {
  for (const char* key : {"document_id", "doc_id"}) {
    std::vector<std::string> columns = shared_columns(db, table);
    if (std::find(columns.begin(), columns.end(), key) != columns.end()) return key;
  }
  return {};
}

// With the archive's database attached as "bak": tables the copy lacks are made from the
// archive's statements and filled whole; documents the copy lacks are added with the rows of
// every table that names them. Answers the added documents (system folders left out).
Result<std::vector<RecoveredDoc>> merge_attached(project::Database& copy, const std::string& label) {
  std::set<std::string> present;
  for (const SchemaEntry& entry : schema_of(copy, "main")) present.insert(entry.name);
  std::set<std::string> made_whole;
  for (const SchemaEntry& entry : schema_of(copy, "bak")) {
    if (present.count(entry.name)) continue;
    if (Status replayed = replay_schema_entry(copy, entry.type, entry.sql); !replayed) continue;
    if (entry.type == "table" && entry.name != "documents") made_whole.insert(entry.name);
  }
  for (const std::string& table : made_whole) {
    std::string columns = joined(shared_columns(copy, table));
    if (columns.empty()) continue;
    if (Status filled = exec(copy, "INSERT OR IGNORE INTO main." + quote_name(table) + " (" + columns +
                                       ") SELECT " + columns + " FROM bak." + quote_name(table));
        !filled) {
      return filled.take_error();
    }
  }

  std::vector<RecoveredDoc> added;
  std::vector<std::string> document_columns = shared_columns(copy, "documents");
  if (std::find(document_columns.begin(), document_columns.end(), "id") == document_columns.end()) {
    return added;
  }
  const std::string columns = joined(document_columns);
  Status done = exec(copy,
                     "CREATE TEMP TABLE restored_ids AS SELECT id FROM bak.documents WHERE id IS NOT "
                     "NULL AND id NOT IN (SELECT id FROM main.documents WHERE id IS NOT NULL);"
                     "INSERT OR IGNORE INTO main.documents (" + columns + ") SELECT " + columns +
                         " FROM bak.documents WHERE id IN (SELECT id FROM temp.restored_ids);");
  if (!done) return done.take_error();
  for (const SchemaEntry& entry : schema_of(copy, "main")) {
    if (entry.type != "table" || entry.name == "documents" || made_whole.count(entry.name)) continue;
    std::string key = document_key(copy, entry.name);
    if (key.empty()) continue;
    std::string shared = joined(shared_columns(copy, entry.name));
    done = exec(copy, "INSERT OR IGNORE INTO main." + quote_name(entry.name) + " (" + shared + ") SELECT " +
                          shared + " FROM bak." + quote_name(entry.name) + " WHERE " + quote_name(key) +
                          " IN (SELECT id FROM temp.restored_ids)");
    if (!done) return done.take_error();
  }

  bool has_role = std::find(document_columns.begin(), document_columns.end(), "system_role") !=
                  document_columns.end();
  auto listed = copy.prepare(std::string("SELECT id, name FROM main.documents WHERE id IN (SELECT id FROM "
                                         "temp.restored_ids)") +
                             (has_role ? " AND system_role IS NULL" : "") + " ORDER BY rowid");
  if (!listed) return listed.take_error();
  Status walked = listed->each_row([&] {
    RecoveredDoc doc;
    doc.id = project::recovery::sqlite::read_text(*listed, 0).value_or("");
    doc.name = project::recovery::sqlite::read_text(*listed, 1).value_or("Untitled");
    doc.source = {RecoveryKind::backup, label};
    added.push_back(std::move(doc));
  });
  if (!walked) return walked.take_error();
  (void)exec(copy, "DROP TABLE temp.restored_ids");
  return added;
}

// Once the archive has given the documents back, a placeholder of which nothing could be read
// (neither its text nor its name, so neither its id) only stands for a row the archive restored
// or for nothing at all: it goes, and out of the report.
void drop_empty_placeholders(project::Database& copy, std::vector<RecoveredDoc>& recovered) {
  std::vector<RecoveredDoc> kept;
  for (RecoveredDoc& doc : recovered) {
    if (doc.source.kind == RecoveryKind::unrecoverable && doc.name == kUnreadableName) {
      if (project::sql::run(copy, "DELETE FROM main.documents WHERE id = ?1", {doc.id})) continue;
    }
    kept.push_back(std::move(doc));
  }
  recovered = std::move(kept);
}

}  // namespace

bool fit_to_columns(const std::vector<ColInfo>& info, const std::vector<std::string>& columns,
                    std::vector<Value>& values) {
  bool changed = false;
  for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
    auto column = std::find_if(info.begin(), info.end(),
                               [&](const ColInfo& c) { return c.name == columns[i]; });
    if (column == info.end()) continue;
    if (auto fit = fitted(*column, values[i])) {
      values[i] = std::move(*fit);
      changed = true;
    }
  }
  return changed;
}

std::vector<fs::path> book_archives(const fs::path& backup_folder, const std::string& stem) {
  struct Archive {
    fs::path path;
    fs::file_time_type modified;
  };
  std::vector<Archive> archives;
  std::error_code ec;
  fs::directory_iterator it(backup_folder, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (!project::backup::matches_backup_name(tavlen::utf8_lossy(path.filename().native()), stem)) continue;
    std::error_code time_ec;
    auto modified = fs::last_write_time(path, time_ec);
    if (time_ec) continue;
    archives.push_back({path, modified});
  }
  std::stable_sort(archives.begin(), archives.end(),
                   [](const Archive& a, const Archive& b) { return a.modified > b.modified; });
  std::vector<fs::path> paths;
  for (Archive& archive : archives) paths.push_back(std::move(archive.path));
  return paths;
}

std::optional<fs::path> extract_book_database(const fs::path& archive, const std::string& stem) {
  auto copy = extract_tavlen_entry(archive, stem + ".tavlen");
  if (!copy) copy = extract_tavlen_entry(archive, stem + ".db");
  return copy;
}

Result<std::string> restore_from_newest_backup(project::Database& copy, const fs::path& backup_folder,
                                               const std::string& stem,
                                               std::vector<RecoveredDoc>& recovered) {
  // A placeholder for a row whose text and id were both lost is a place, not a document.
  std::int64_t yielded = document_count(copy, "main").value_or(0);
  for (const RecoveredDoc& doc : recovered) yielded -= doc.source.kind == RecoveryKind::unrecoverable ? 1 : 0;
  for (const fs::path& archive : book_archives(backup_folder, stem)) {
    auto extracted = extract_book_database(archive, stem);
    if (!extracted) continue;  // the newest archive that can be read counts
    struct Cleanup {
      fs::path file;
      ~Cleanup() {
        std::error_code ignored;
        fs::remove(file, ignored);
      }
    } cleanup{*extracted};

    if (Status attached = project::sql::run(copy, "ATTACH ?1 AS bak", {extracted->native()}); !attached) {
      return attached.take_error();
    }
    std::optional<std::int64_t> held = document_count(copy, "bak");
    Result<std::vector<RecoveredDoc>> added = std::vector<RecoveredDoc>{};
    const bool fewer = held && *held > yielded;
    const std::string label = tavlen::utf8_lossy(archive.stem().native());
    if (fewer) added = merge_attached(copy, label);
    (void)exec(copy, "DETACH bak");
    if (!added) return added.take_error();
    if (!fewer) return std::string();
    drop_empty_placeholders(copy, recovered);
    recovered.insert(recovered.end(), added->begin(), added->end());
    return label;
  }
  return std::string();
}

}  // namespace tavlen::project::recovery
