// Test support for annotations/: a private in-memory project with its root folders, documents
// inserted by SQL, and rows of any query rendered as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database.h"
#include "ids.h"
#include "root_folders.h"

namespace fixture {

struct Project {
  tavlen::Database db = open();
  tavlen::SystemFolderIds roots = *tavlen::seed_system_folders(db);

  static tavlen::Database open() {
    auto db = tavlen::Database::open_memory();
    EXPECT_TRUE(db.ok());
    return std::move(*db);
  }

  // Inserts a document under `parent` and answers its id.
  std::string add_document(const std::string& parent, const std::string& name, const std::string& content = "",
                           const std::string& type = "scene") {
    std::string id = tavlen::new_uuid();
    exec("INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at)"
         " VALUES ('" + id + "', '" + parent + "', '" + name + "', '" + content + "', '" + type +
         "', 0, '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00')");
    return id;
  }

  void exec(const std::string& sql) {
    auto done = db.exec(sql.c_str());
    ASSERT_TRUE(done.ok()) << done.error() << " in " << sql;
  }

  // Every row of a query, each as "a|b|c" with NULL as "∅".
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.connection(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db.connection()) << " in " << sql;
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) line += '|';
        const unsigned char* text = sqlite3_column_text(stmt, i);
        line += text ? reinterpret_cast<const char*>(text) : "∅";
      }
      out.push_back(line);
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // The first row of a query, or "<no row>".
  std::string one(const std::string& sql) {
    auto all = rows(sql);
    return all.empty() ? "<no row>" : all.front();
  }
};

}  // namespace fixture
