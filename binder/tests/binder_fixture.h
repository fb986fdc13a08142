// Test support for binder/: a stand-by project whose root folders have the readable ids "draft",
// "notes", "research" and "trash", documents added from short row texts, and text pictures of the tree.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "binder/root_folders.h"
#include "project/database.h"

namespace fixture {

using tavlen::project::Database;

// One text value of the first row, "∅" for NULL, "" when there is no row.
inline std::string one(Database& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt) << sql;
  if (!stmt) return "";
  auto row = stmt->step();
  EXPECT_TRUE(row) << sql << ": " << row.error();
  if (!row || !*row) return "";
  return stmt->is_null(0) ? "∅" : stmt->text_at(0);
}

inline void exec(Database& db, const std::string& sql) {
  auto done = db.exec(sql.c_str());
  ASSERT_TRUE(done) << sql << ": " << done.error();
}

struct Binder {
  Database db;
  tavlen::binder::SystemFolderIds roots{"draft", "notes", "research", "trash"};

  static Database fresh() {
    auto opened = Database::open_memory({});
    EXPECT_TRUE(opened) << opened.error();
    auto ids = tavlen::binder::seed_system_folders(*opened);
    EXPECT_TRUE(ids) << ids.error();
    for (const char* role : {"draft", "notes", "research", "trash"}) {
      opened->exec(("UPDATE documents SET id = '" + std::string(role) + "' WHERE system_role = '" + role + "'").c_str());
    }
    return std::move(*opened);
  }

  Binder() : db(fresh()) {}

  // Each row text is "id:type>parent@position" (type "chapter" when left out, parent "-" for none).
  // Every document is created and last updated at "t0".
  void add(std::initializer_list<std::string> rows) {
    for (const std::string& row : rows) {
      size_t arrow = row.find('>'), at = row.find('@'), colon = row.find(':');
      std::string id = row.substr(0, colon < arrow ? colon : arrow);
      std::string type = colon < arrow ? row.substr(colon + 1, arrow - colon - 1) : "chapter";
      std::string parent = row.substr(arrow + 1, at - arrow - 1);
      auto stmt = db.prepare(
          "INSERT INTO documents (id, parent_id, name, doc_type, position, created_at, updated_at)"
          " VALUES (?1, ?2, ?1, ?3, ?4, 't0', 't0')");
      ASSERT_TRUE(stmt);
      stmt->bind_text(1, id).bind_text(3, type).bind_int(4, std::stoll(row.substr(at + 1)));
      stmt->bind_optional_text(2, parent == "-" ? std::nullopt : std::optional<std::string>(parent));
      auto done = stmt->run();
      ASSERT_TRUE(done) << row << ": " << done.error();
    }
  }

  // The children of a parent ("-" for the top level) as "id@position ...", by position then id.
  std::string children(const std::string& parent) {
    std::string where = parent == "-" ? "parent_id IS NULL" : "parent_id = '" + parent + "'";
    return one(db, "SELECT COALESCE(group_concat(id || '@' || position, ' '), '') FROM (SELECT id, position"
                   " FROM documents WHERE " + where + " ORDER BY position, id)");
  }

  // "parent@position" of one document, with its remembered trash origin when it has one.
  std::string place(const std::string& id) {
    return one(db, "SELECT COALESCE(parent_id, '-') || '@' || position || CASE WHEN original_parent_id IS NULL"
                   " AND original_position IS NULL THEN '' ELSE ' from ' || COALESCE(original_parent_id, '-') ||"
                   " '@' || COALESCE(original_position, '∅') END FROM documents WHERE id = '" + id + "'");
  }

  std::string value(const std::string& sql) { return one(db, sql); }
  void run(const std::string& sql) { exec(db, sql); }
};

}  // namespace fixture
