// Test support for annotations/: a private in-memory project with its root folders, documents
// inserted by SQL, and rows of any query rendered as text (by project/tests' scratch.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binder/root_folders.h"
#include "common/ids.h"
#include "project/database.h"
#include "project/services.h"
#include "project/tests/scratch.h"
#include "stats/counting_services.h"

namespace fixture {

struct Project {
  // The statistics count what a restore writes, as in the application.
  tavlen::project::Services services = counting();
  tavlen::project::Database db = open(services);
  tavlen::binder::SystemFolderIds roots = *tavlen::binder::seed_system_folders(db);

  static tavlen::project::Services counting() {
    tavlen::project::Services services;
    tavlen::stats::provide_counting(services);
    return services;
  }

  static tavlen::project::Database open(const tavlen::project::Services& services) {
    auto db = tavlen::project::Database::open_memory(services);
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
  std::vector<std::string> rows(const std::string& sql) { return scratch::rows(db, sql); }

  // The first row of a query, or "<no row>".
  std::string one(const std::string& sql) { return scratch::one(db, sql); }
};

}  // namespace fixture
