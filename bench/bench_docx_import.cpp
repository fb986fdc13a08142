// Speed of the DOCX import on the benchmark novel (120,000 words) written as DOCX by pandoc from
// its Markdown, beside pandoc reading the same file into its own document model, timed in turn;
// prints the ratio of our time to pandoc's (target: at most 0.25).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fresh_books.h"
#include "bench/median_time.h"
#include "bench/novel_fixture.h"
#include "common/atomic_file.h"
#include "common/ids.h"
#include "import/docx_import.h"
#include "import/ingest.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  const bench::Novel novel = bench::generate_novel();
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-docx-import-" + new_uuid());
  fs::create_directories(dir / ".tavlen-assets");
  const fs::path md_file = dir / "novel.md", docx_file = dir / "novel.docx";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;
  if (std::system(("pandoc -f markdown -t docx -o '" + docx_file.string() + "' '" + md_file.string() + "'").c_str()) != 0)
    return 1;

  const int runs = 5;
  bench::FreshBooks fresh;
  if (!bench::make_fresh_books(dir, runs, fresh)) return 1;
  auto& books = fresh.books;
  auto& drafts = fresh.drafts;
  std::size_t run = 0;
  auto ours = [&] {
    if (!import::ingest_docx(docx_file, books[run], {}, drafts[run], dir / ".tavlen-assets")) std::abort();
    ++run;
  };
  const std::string command = "pandoc -f docx -t json -o /dev/null '" + docx_file.string() + "'";
  auto theirs = [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  };
  auto [ours_ms, theirs_ms] = bench::median_pair_ms(runs, ours, theirs);
  std::printf("docx import: %.1f ms for %zu words; pandoc -f docx -t json: %.1f ms; ratio %.3f (target <= 0.25)\n",
              ours_ms, novel.words, theirs_ms, ours_ms / theirs_ms);
  fs::remove_all(dir);
  return 0;
}
