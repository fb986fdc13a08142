// Test support for the statistics: an in-memory project with its root folders and the counting
// services, documents added row by row, saves through the binder, small TipTap bodies, local
// moments and single-value reads.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "binder/document_body.h"
#include "binder/root_folders.h"
#include "common/clock.h"
#include "common/ids.h"
#include "project/database.h"
#include "stats/counting_services.h"
#include "stats/document_save.h"

namespace book {

// A local moment, so that day keys come out as written whatever the machine's time zone.
inline tavlen::SystemTime local(int year, int month, int day, int hour = 12, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A paragraph of plain text as a TipTap document in the editor's form.
inline std::string doc_of(const std::vector<std::string>& paragraphs) {
  std::string out = R"({"type":"doc","content":[)";
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += ",";
    out += R"({"type":"paragraph","content":[{"type":"text","text":")" + paragraphs[i] + R"("}]})";
  }
  return out + "]}";
}

// `n` words ("w1 w2 ...") as one paragraph.
inline std::string words(int n, const std::string& stem = "w") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += (i > 1 ? " " : "") + stem + std::to_string(i);
  return doc_of({text});
}

// One value of a query as text ("∅" for NULL, "" without a row).
inline std::string one(tavlen::project::Database& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) {
    ADD_FAILURE() << stmt.error() << " in " << sql;
    return "";
  }
  auto row = stmt->step();
  if (!row || !*row) return "";
  return stmt->is_null(0) ? "∅" : stmt->text_at(0);
}

// The services record with the statistics' counting, as the application builds it.
inline tavlen::project::Services counting() {
  tavlen::project::Services services;
  tavlen::stats::provide_counting(services);
  return services;
}

// Saves a body as the editor does: the binder stores it and tells the statistics, whose record
// of the save is the answer.
inline tavlen::Result<tavlen::stats::SaveResult> save(tavlen::project::Database& db, const std::string& id, const std::string& content,
                                              tavlen::SystemTime when) {
  tavlen::project::Services services = counting();
  tavlen::stats::SaveResult counted;
  services.body_saved = [&](tavlen::project::Database& on, const tavlen::project::BodyChange& change) -> tavlen::Result<tavlen::Json> {
    counted = tavlen::stats::count_saved_body(on, change);
    return tavlen::Json(counted);
  };
  auto saved = tavlen::binder::save_document(db, services, id, content, when);
  if (!saved) return saved.take_error();
  return counted;
}

inline void exec(tavlen::project::Database& db, const std::string& sql) {
  auto done = db.exec(sql.c_str());
  ASSERT_TRUE(done) << done.error() << " in " << sql;
}

// An in-memory project with its four root folders.
struct Book {
  tavlen::project::Database db;
  tavlen::binder::SystemFolderIds roots;

  Book() : db(open()) {
    auto ids = tavlen::binder::seed_system_folders(db);
    EXPECT_TRUE(ids) << ids.error();
    if (ids) roots = *ids;
  }

  static tavlen::project::Database open() {
    auto db = tavlen::project::Database::open_memory(counting());
    EXPECT_TRUE(db) << db.error();
    return std::move(*db);
  }

  // Adds a document row directly (the binder's commands are not needed for counting).
  std::string add(const std::string& parent, const std::string& type, const std::string& content = "",
                  int position = 0, const std::string& name = "Doc") {
    const std::string id = tavlen::new_uuid();
    auto stmt = db.prepare(
        "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, updated_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
    EXPECT_TRUE(stmt);
    stmt->bind_text(1, id).bind_text(2, parent).bind_text(3, name).bind_text(4, content).bind_text(5, type);
    stmt->bind_int(6, position);
    auto done = stmt->run();
    EXPECT_TRUE(done) << done.error();
    return id;
  }

  std::string value(const std::string& sql) { return one(db, sql); }
};

}  // namespace book
