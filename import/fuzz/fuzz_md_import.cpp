// Fuzzing target: arbitrary bytes as the one Markdown file of a folder, imported as a manuscript
// and as notes into a scratch project, inside a transaction that is rolled back after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "binder/root_folders.h"
#include "common/ids.h"
#include "import/md_import.h"
#include "project/database.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("tavlen-fuzz-md-import-" + new_uuid());
  project::Services services;
  std::optional<project::Database> db;
  binder::SystemFolderIds roots;

  Scratch() {
    fs::create_directories(dir / "in");
    fs::create_directories(dir / ".tavlen-assets");
    auto opened = project::Database::open(dir / "scratch.tavlen", services);
    if (!opened) std::abort();
    db.emplace(std::move(*opened));
    auto seeded = binder::seed_system_folders(*db);
    if (!seeded) std::abort();
    roots = *seeded;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  std::ofstream(scratch.dir / "in" / "chapter.md", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                          static_cast<std::streamsize>(size));
  auto transaction = project::Transaction::begin(*scratch.db);
  if (!transaction) std::abort();
  import::IngestTarget target{*scratch.db, scratch.services, scratch.roots.draft_id, scratch.roots.research_id,
                              scratch.dir / ".tavlen-assets", scratch.dir};
  if (!import::ingest_markdown_manuscript_in(scratch.dir / "in", target)) std::abort();
  if (!import::ingest_markdown_folder(scratch.dir / "in", target)) std::abort();
  return 0;
}
