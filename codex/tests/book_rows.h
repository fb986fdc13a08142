// Test support for codex/: the rows of a query on a book file, read through a second connection.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/database.h"

namespace codex_test {

// The first column of each row, joined by " ", "∅" for NULL.
inline std::string rows(const std::filesystem::path& book, const std::string& query) {
  auto db = tavlen::project::Database::open(book, {});
  EXPECT_TRUE(db.ok()) << db.error();
  if (!db) return "";
  auto stmt = db->prepare(query);
  EXPECT_TRUE(stmt.ok()) << query << ": " << stmt.error();
  if (!stmt) return "";
  std::string out;
  EXPECT_TRUE(stmt->each_row([&] {
    if (!out.empty()) out += " ";
    out += stmt->is_null(0) ? "∅" : stmt->text_at(0);
  }).ok());
  return out;
}

}  // namespace codex_test
