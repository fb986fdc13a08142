// Fresh project files for the import benchmarks, one per timed run, as an author imports into a
// new book; making them is the project's work, not the import's, and stays outside the timing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "binder/root_folders.h"
#include "project/database.h"

namespace tavlen::bench {

struct FreshBooks {
  std::vector<project::Database> books;
  std::vector<std::string> drafts;  // each book's Draft root folder
};

// `runs` books in `dir`, their root folders made; false when one cannot be made.
inline bool make_fresh_books(const std::filesystem::path& dir, int runs, FreshBooks& fresh) {
  for (int i = 0; i < runs; ++i) {
    auto db = project::Database::open(dir / ("book-" + std::to_string(i) + ".tavlen"), {});
    if (!db) return false;
    auto roots = binder::seed_system_folders(*db);
    if (!roots) return false;
    fresh.drafts.push_back(roots->draft_id);
    fresh.books.push_back(std::move(*db));
  }
  return true;
}

}  // namespace tavlen::bench
