// Test support for backups and recovery: a real book on disk (project folder, project file with
// documents, snapshots and comments, picture and research folders) and ways to damage copies of it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/applog.h"
#include "common/digest.h"
#include "common/zip_archive.h"
#include "project/database.h"
#include "project/tests/scratch.h"
#include "testing/temporary_folder.h"

namespace book {

namespace fs = std::filesystem;

inline void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// A TipTap document holding one paragraph.
inline std::string doc_json(const std::string& text) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
         text + R"("}]}]})";
}

inline std::string checksum(const fs::path& file) {
  auto sum = tavlen::sha256_file_hex(file.string());
  EXPECT_TRUE(sum.ok());
  return sum.ok() ? *sum : std::string();
}

// A new, empty project file made once by the real open (schema and seeds), copied for each book.
// It goes, with its journal, when the test program ends.
inline const fs::path& pristine_project() {
  static const tavlen::testing::RemovedAtExit made = [] {
    fs::path file = fs::temp_directory_path() / ("tavlen-pristine-" + tavlen::new_uuid() + ".tavlen");
    auto db = tavlen::project::Database::open(file, {});
    EXPECT_TRUE(db.ok()) << db.error();
    return tavlen::testing::RemovedAtExit{{file, fs::path(file.string() + "-journal")}};
  }();
  return made.paths.front();
}

// "{name}/{name}.tavlen" below `parent`, a copy of the pristine project, with a Draft
// folder, `chapters` chapters "Chapter {n}" (ids "ch-{n}", each with a comment), a snapshot of
// chapter 2, and the picture and research folders.
struct Book {
  fs::path folder;
  fs::path file;
  std::string stem;

  explicit Book(const fs::path& parent, int chapters = 6, std::string name = "My Book")
      : stem(std::move(name)) {
    folder = parent / stem;
    file = folder / (stem + ".tavlen");
    fs::create_directories(folder);
    fs::copy_file(pristine_project(), file);
    std::string sql =
        "BEGIN;"
        "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, "
        "updated_at, system_role) VALUES ('draft', NULL, 'Draft', '', 'system_folder', 0, "
        "'2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00', 'draft');";
    for (int n = 1; n <= chapters; ++n) {
      std::string id = "ch-" + std::to_string(n);
      sql += "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at, "
             "updated_at) VALUES ('" + id + "', 'draft', 'Chapter " + std::to_string(n) + "', '" +
             doc_json("Words of chapter " + std::to_string(n) + ".") + "', 'chapter', " +
             std::to_string(n - 1) + ", '2024-02-01T10:00:00+00:00', '2024-03-01T10:00:00+00:00');"
             "INSERT INTO comments (id, document_id, anchor_id, content, created_at) VALUES ('c-" +
             std::to_string(n) + "', '" + id + "', 'a', 'Note " + std::to_string(n) +
             "', '2024-03-01T10:00:00+00:00');";
    }
    sql += "INSERT INTO snapshots (id, document_id, content, message, created_at) VALUES "
           "('s-old', 'ch-2', '" + doc_json("Old words of chapter 2.") + "', 'old', "
           "'2024-01-05T08:00:00+00:00'), ('s-new', 'ch-2', '" +
           doc_json("Snapshot words of chapter 2.") + "', 'new', '2024-02-20T09:30:00+00:00');"
           "COMMIT;";
    scratch::run_raw_sql(file, sql);
    write(folder / ".tavlen-assets" / "3f2a.png", "png bytes");
    write(folder / "research" / "files" / "notes.pdf", "pdf bytes");
    write(folder / "Images" / "cover.jpg", "jpg bytes");
  }

  // A byte-for-byte copy of the project file (and any side files) under a new stem in `where`.
  fs::path copy_to(const fs::path& where, const std::string& name) const {
    fs::create_directories(where);
    fs::path target = where / (name + ".tavlen");
    fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    return target;
  }
};

// The application log of this test process, in a folder of its own removed at exit; answers its
// text so far.
inline std::string log_text() {
  static const tavlen::testing::RemovedAtExit folder = [] {
    fs::path made = fs::temp_directory_path() / ("tavlen-test-log-" + tavlen::new_uuid());
    tavlen::applog::init(made);
    return tavlen::testing::RemovedAtExit{{made}};
  }();
  return scratch::read_text(tavlen::applog::path());
}

// The sorted entry names of an archive.
inline std::vector<std::string> entry_names(const tavlen::ZipReader& zip) {
  std::vector<std::string> names;
  for (const auto& entry : zip.entries()) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Overwrites `count` pages from page number `first` (1-based) of a database file with `fill`.
inline void overwrite_pages(const fs::path& file, std::int64_t first, int count, char fill,
                            int page_size = 4096) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp((first - 1) * page_size);
  std::string bytes(static_cast<size_t>(count) * page_size, fill);
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace book
