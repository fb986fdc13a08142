// Speed of the codex import's preview on a generated book of 2,000 entries whose values bring it
// to about 50 MB, beside a bare VACUUM INTO of the same file in the same run (as a ratio): the
// preview copies the book the same way, then upgrades and reads the copy.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/median_time.h"
#include "codex/codex_import.h"
#include "common/ids.h"
#include "project/database.h"
#include "project/services.h"
#include "project/sql_params.h"

namespace {

namespace fs = std::filesystem;
using tavlen::project::Database;

constexpr int kEntries = 2000;
constexpr std::size_t kBodyBytes = 25 * 1000;

// The book: one custom section and its entries, each with an entry section, a dropdown field and
// a long summary.
bool make_book(const fs::path& file) {
  auto db = Database::open(file, tavlen::project::Services{});
  if (!db) {
    std::fprintf(stderr, "%s\n", db.error().c_str());
    return false;
  }
  namespace sql = tavlen::project::sql;
  if (!db->exec("BEGIN; INSERT INTO codex_sections (id, name, icon, position) VALUES ('spells', 'Spells', 'wand', 9);"))
    return false;
  std::string body;
  for (std::size_t i = 0; body.size() < kBodyBytes; ++i) body += "word" + std::to_string(i % 97) + " ";
  for (int i = 0; i < kEntries; ++i) {
    const std::string id = tavlen::new_uuid();
    const std::string section = tavlen::new_uuid();
    const std::string field = tavlen::new_uuid();
    const std::string fields = "{\"" + field + "\":\"School " + std::to_string(i % 7) + "\",\"summary\":\"" + body + "\"}";
    bool ok = sql::run(*db,
                       "INSERT INTO codex_entries (id, entry_type, name, fields, position, created_at, updated_at) "
                       "VALUES (?1, 'spells', ?2, ?3, ?4, 't', 't')",
                       {std::string_view(id), std::string_view("Entry " + std::to_string(i)), std::string_view(fields),
                        std::int64_t{i}})
                  .ok() &&
              sql::run(*db, "INSERT INTO codex_entry_sections (id, entry_id, title, position) VALUES (?1, ?2, 'A', 0)",
                       {std::string_view(section), std::string_view(id)})
                  .ok() &&
              sql::run(*db,
                       "INSERT INTO codex_entry_fields (id, section_id, label, field_type, position) "
                       "VALUES (?1, ?2, 'School', 'dropdown', 0)",
                       {std::string_view(field), std::string_view(section)})
                  .ok();
    if (!ok) return false;
  }
  return db->exec("COMMIT").ok();
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-codex-import-" + tavlen::new_uuid());
  fs::create_directories(dir);
  const fs::path book = dir / "Other.tavlen";
  if (!make_book(book)) return 1;
  auto here = Database::open_memory(tavlen::project::Services{});
  if (!here) return 1;
  std::printf("book: %d entries, %.1f MB\n", kEntries, static_cast<double>(fs::file_size(book)) / 1e6);

  bool failed = false;
  auto [preview_ms, vacuum_ms] = tavlen::bench::median_pair_ms(
      5,
      [&] {
        auto src = tavlen::codex::open_source(book, std::nullopt);
        if (!src || !tavlen::codex::preview_codex_import(*here, **src)) failed = true;
      },
      [&] {
        const fs::path copy = dir / "vacuum.tavlen";
        {
          auto db = Database::open_read_only(book);
          if (!db || !db->backup_to(copy)) failed = true;
        }
        fs::remove(copy);
      });
  fs::remove_all(dir);
  if (failed) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("preview_codex_import: %.1f ms, VACUUM INTO: %.1f ms, ratio %.2f (aim <= 2)\n", preview_ms, vacuum_ms,
              preview_ms / vacuum_ms);
  return 0;
}
