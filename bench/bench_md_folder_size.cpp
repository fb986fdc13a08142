// How the Markdown folder imports grow with the folder: a folder of 20,000 small notes imported
// beside one of 10,000, as a manuscript and as notes, each into a fresh book. Linear growth gives
// a ratio near 2 (target: at most 2.5); an import whose inserts each move every sibling grows with
// the square of the folder (a ratio of 4 and more).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/fresh_books.h"
#include "bench/median_time.h"
#include "common/ids.h"
#include "import/ingest.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

// `files` notes of a few lines each, named as an author numbers them.
bool write_folder(const fs::path& folder, int files) {
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d Note.md", i);
    const std::string text = "# Note " + std::to_string(i) + "\n\nA few words of note " + std::to_string(i) +
                             ", with *emphasis* and a [[Note " + std::to_string(i / 2) + "]] link.\n";
    if (!(std::ofstream(folder / name, std::ios::binary) << text)) return false;
  }
  return true;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-md-folder-" + new_uuid());
  const int small = 10'000, large = 20'000;
  if (!write_folder(dir / "small", small) || !write_folder(dir / "large", large)) return 1;
  const int runs = 3;
  bench::FreshBooks fresh;
  if (!bench::make_fresh_books(dir, 2 * runs * 2, fresh)) return 1;
  project::Services services;
  std::size_t book = 0;
  using Import = Result<std::string> (*)(const fs::path&, const import::IngestTarget&);
  auto timed = [&](Import import_folder, const char* what) {
    auto run = [&](const fs::path& folder) {
      return [&, folder] {
        import::IngestTarget target{fresh.books[book], services, fresh.drafts[book], fresh.drafts[book], std::nullopt, dir};
        ++book;
        if (!import_folder(folder, target)) std::abort();
      };
    };
    auto [large_ms, small_ms] = bench::median_pair_ms(runs, run(dir / "large"), run(dir / "small"));
    std::printf("markdown %s import: %d files %.0f ms, %d files %.0f ms; ratio %.2f (target <= 2.5, linear 2)\n", what,
                large, large_ms, small, small_ms, large_ms / small_ms);
  };
  timed(&import::ingest_markdown_manuscript_in, "manuscript folder");
  timed(&import::ingest_markdown_folder, "notes folder");
  fs::remove_all(dir);
  return 0;
}
