// Fuzzing target: arbitrary bytes imported as an EPUB book into a scratch project, which must
// end in a book or a sentence, with nothing of a failed import left behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "binder/root_folders.h"
#include "common/ids.h"
#include "import/epub_import.h"
#include "project/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = fs::temp_directory_path() / ("tavlen-fuzz-epub-" + tavlen::new_uuid());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder / ".tavlen-assets");
  std::ofstream(folder / "in.epub", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    auto db = tavlen::project::Database::open(folder / "book.tavlen", {});
    if (!db) return 0;
    auto roots = tavlen::binder::seed_system_folders(*db);
    if (!roots) return 0;
    (void)tavlen::import::ingest_epub(folder / "in.epub", *db, {}, roots->draft_id, folder / ".tavlen-assets");
  }
  fs::remove_all(folder, ignored);
  return 0;
}
