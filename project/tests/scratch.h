// Test support for project/ (and annotations/' tests): scratch folders, SQL fixtures and a text
// picture of a database's schema and rows, so that two databases can be compared line by line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/ids.h"
#include "project/database.h"

namespace scratch {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("tavlen-project-" + tavlen::new_uuid());
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path operator/(const std::string& name) const { return path / name; }
};

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs SQL text on a file through a bare connection, without the upgrade of Database::open.
inline void run_raw_sql(const fs::path& file, const std::string& sql) {
  auto db = tavlen::project::Database::open_bare(file);
  ASSERT_TRUE(db) << db.error();
  auto done = db->exec(sql.c_str());
  ASSERT_TRUE(done) << done.error();
}

// Every row of a query, each rendered as "a|b|c" with NULL as "∅".
inline std::vector<std::string> rows(tavlen::project::Database& db, const std::string& sql) {
  std::vector<std::string> out;
  auto stmt = db.prepare(sql);
  if (!stmt) {
    ADD_FAILURE() << stmt.error() << " in " << sql;
    return out;
  }
  for (auto row = stmt->step(); row && *row; row = stmt->step()) {
    std::string line;
    for (int i = 0; i < stmt->column_count(); ++i) {
      if (i) line += '|';
      line += stmt->is_null(i) ? "∅" : stmt->text_at(i);
    }
    out.push_back(line);
  }
  return out;
}

inline std::string one(tavlen::project::Database& db, const std::string& sql) {
  auto all = rows(db, sql);
  return all.empty() ? "<no row>" : all.front();
}

inline std::vector<std::string> table_names(tavlen::project::Database& db) {
  return rows(db, "SELECT name FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence' ORDER BY name");
}

// One table's columns as declarations, e.g. "content TEXT NOT NULL DEFAULT ''", in file order.
inline std::vector<std::string> columns(tavlen::project::Database& db, const std::string& table) {
  std::vector<std::string> out;
  for (const std::string& row : rows(db, "SELECT name || ' ' || type || CASE WHEN \"notnull\" THEN ' NOT NULL' ELSE '' END"
                                         " || CASE WHEN dflt_value IS NULL THEN '' ELSE ' DEFAULT ' || dflt_value END"
                                         " || CASE WHEN pk > 0 THEN ' PK' || pk ELSE '' END"
                                         " FROM pragma_table_info('" + table + "') ORDER BY cid"))
    out.push_back(row);
  return out;
}

// One table's foreign keys as "column -> table(column) ON DELETE action", sorted.
inline std::vector<std::string> foreign_keys(tavlen::project::Database& db, const std::string& table) {
  return rows(db, "SELECT \"from\" || ' -> ' || \"table\" || '(' || \"to\" || ') ON DELETE ' || on_delete"
                  " FROM pragma_foreign_key_list('" + table + "') ORDER BY \"from\"");
}

// Every index made by a statement, as "name ON table(column)".
inline std::vector<std::string> indexes(tavlen::project::Database& db) {
  return rows(db, "SELECT m.name || ' ON ' || m.tbl_name || '(' || i.name || ')'"
                  " FROM sqlite_master m, pragma_index_info(m.name) i"
                  " WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.name");
}

// Every row of every table, sorted, under its table's name: equal pictures mean equal contents.
inline std::map<std::string, std::vector<std::string>> contents(tavlen::project::Database& db) {
  std::map<std::string, std::vector<std::string>> out;
  for (const std::string& table : rows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
    auto all = rows(db, "SELECT * FROM \"" + table + "\"");
    std::sort(all.begin(), all.end());
    out[table] = all;
  }
  return out;
}

}  // namespace scratch
