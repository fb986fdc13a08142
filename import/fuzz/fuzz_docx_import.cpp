// Fuzzing target: arbitrary bytes imported as a Word manuscript into a scratch project must
// answer a folder or a sentence, and leave nothing behind when they fail.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "binder/root_folders.h"
#include "import/docx_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / "tavlen-fuzz-import";
    fs::create_directories(made / ".tavlen-assets");
    return made;
  }();
  {
    std::ofstream out(folder / "in.docx", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto db = tavlen::project::Database::open_memory({});
  if (!db) return 0;
  auto roots = tavlen::binder::seed_system_folders(*db);
  if (!roots) return 0;
  (void)tavlen::import::ingest_docx(folder / "in.docx", *db, {}, roots->draft_id, folder / ".tavlen-assets");
  for (const auto& entry : fs::directory_iterator(folder / ".tavlen-assets")) fs::remove(entry.path());
  return 0;
}
