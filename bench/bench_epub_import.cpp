// Speed of the EPUB import on the benchmark novel (120,000 words) exported once as EPUB by
// "compile_document", beside pandoc reading the same file into its own document model, timed in
// turn; prints the ratio of our time to pandoc's (target: at most 0.5).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_app.h"
#include "bench/median_time.h"
#include "binder/document_record.h"
#include "binder/root_folders.h"
#include "import/epub_import.h"
#include "import/ingest.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  bench::NovelProject project("tavlen-bench-epub-import", TAVLEN_FONTS_DIR);
  const fs::path& dir = project.dir;
  const fs::path epub = dir / "novel.epub";
  project.export_to("epub", "generic", epub);
  fs::create_directories(dir / "imports" / ".tavlen-assets");

  // A fresh project file for each run, as an author imports into a new book; making the file is
  // the project's work, not the import's, and stays outside the timing.
  const int runs = 5;
  std::vector<project::Database> books;
  std::vector<std::string> drafts;
  for (int i = 0; i < runs; ++i) {
    auto db = project::Database::open(dir / "imports" / ("book-" + std::to_string(i) + ".tavlen"), {});
    if (!db) return 1;
    auto roots = binder::seed_system_folders(*db);
    if (!roots) return 1;
    drafts.push_back(roots->draft_id);
    books.push_back(std::move(*db));
  }
  std::size_t run = 0;
  std::string folder;
  auto ours = [&] {
    auto imported = import::ingest_epub(epub, books[run], {}, drafts[run], dir / "imports" / ".tavlen-assets");
    if (!imported) std::abort();
    folder = *imported;
    ++run;
  };
  const std::string command = "pandoc -f epub -t json -o /dev/null '" + epub.string() + "'";
  auto theirs = [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  };
  auto [ours_ms, theirs_ms] = bench::median_pair_ms(runs, ours, theirs);
  auto chapters = binder::get_documents_by_parent(books[run - 1], folder);
  std::size_t bytes = 0;
  for (const auto& doc : chapters ? *chapters : std::vector<binder::Document>{}) bytes += doc.content.size();
  std::printf("epub import: %.1f ms for %zu words (%zu documents, %zu bytes of content); pandoc -f epub -t json: %.1f ms; ratio %.3f (target <= 0.5)\n",
              ours_ms, project.novel.words, chapters ? chapters->size() : 0, bytes, theirs_ms, ours_ms / theirs_ms);
  return 0;
}
