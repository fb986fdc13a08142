// Fuzzing target: arbitrary bytes imported as a zipped Scrivener project into a scratch project,
// which must end in an import or a sentence, with nothing of a failed import left behind. Bytes
// that do not begin as a ZIP does are also imported as a binder file on its own, since mutated
// archives seldom get past their checksums.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "common/ids.h"
#include "common/text.h"
#include "import/ingest.h"
#include "import/scriv_import.h"
#include "project/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = fs::temp_directory_path() / ("tavlen-fuzz-scriv-" + tavlen::new_uuid());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder / ".tavlen-assets");
  std::ofstream(folder / "in.zip", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    auto db = tavlen::project::Database::open(folder / "book.tavlen", {});
    if (!db) return 0;
    auto roots = tavlen::binder::seed_system_folders(*db);
    if (!roots) return 0;
    auto before = tavlen::binder::get_all_documents(*db);
    const tavlen::project::Services services{};
    tavlen::import::IngestTarget target{*db, services, roots->draft_id, roots->research_id, folder / ".tavlen-assets", folder};
    auto imported = tavlen::import::ingest_file(folder / "in.zip", target);
    std::string text(reinterpret_cast<const char*>(data), size);
    // The archive reader hands over only binders that are UTF-8.
    if (!imported && !text.starts_with("PK") && tavlen::is_valid_utf8(text)) {
      tavlen::import::ScrivProject project;
      project.binder = std::move(text);
      imported = tavlen::import::process_scrivx(
          project, [](std::size_t) -> tavlen::Result<std::string> { return tavlen::err("no archive"); }, target);
    }
    // A failed import leaves the binder and the picture folder as they were.
    if (!imported) {
      auto after = tavlen::binder::get_all_documents(*db);
      if (!before || !after || before->size() != after->size()) std::abort();
      if (!fs::is_empty(folder / ".tavlen-assets") || fs::exists(folder / "research")) std::abort();
    }
  }
  fs::remove_all(folder, ignored);
  return 0;
}
