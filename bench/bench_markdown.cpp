// Speed of the Markdown conversion: the benchmark novel's Markdown into a document and its JSON
// beside pandoc reading the same text into its own model (target: at most 0.25 of pandoc's time);
// the worst cases, one long table and deeply nested quotes, beside as much prose (target: at
// most 5 times the prose's time); and the novel as a folder of one file per chapter imported into
// a fresh project, beside pandoc's conversion of the same text.
#include <algorithm>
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
#include "import/md_convert.h"
#include "import/ingest.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

std::size_t convert(const std::string& markdown) {
  import::MdImportCtx ctx;
  return import::markdown_to_tiptap_doc(markdown, ctx).to_json().size();
}

constexpr std::size_t kWorstCaseBytes = 400'000;

std::string one_table() {
  std::string table = "| Name | Place | Year |\n| --- | :---: | ---: |\n";
  for (int row = 0; table.size() < kWorstCaseBytes; ++row)
    table += "| Name " + std::to_string(row) + " | Somewhere | " + std::to_string(1900 + row % 100) + " |\n";
  return table;
}

// Half one line of quotes inside quotes, half many lines each a hundred quotes deep.
std::string deep_quotes() {
  std::string quotes(kWorstCaseBytes / 2, '>');
  quotes += " bottom\n\n";
  while (quotes.size() < kWorstCaseBytes) quotes += std::string(100, '>') + " a line of words\n";
  return quotes;
}

}  // namespace

int main() {
  const bench::Novel novel = bench::generate_novel();
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-markdown-" + new_uuid());
  fs::create_directories(dir);
  const fs::path md_file = dir / "novel.md";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;

  const int runs = 5;
  std::size_t sink = 0;
  auto ours = [&] { sink += convert(novel.markdown); };
  const std::string command = "pandoc -f markdown -t json -o /dev/null '" + md_file.string() + "'";
  auto theirs = [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  };
  auto [ours_ms, theirs_ms] = bench::median_pair_ms(runs, ours, theirs);
  std::printf("markdown conversion: %.1f ms for %zu words; pandoc -f markdown -t json: %.1f ms; ratio %.3f (target <= 0.25)\n",
              ours_ms, novel.words, theirs_ms, ours_ms / theirs_ms);

  const std::string prose = novel.markdown.substr(0, kWorstCaseBytes);
  const std::string table = one_table(), quotes = deep_quotes();
  auto [table_ms, prose_ms] = bench::median_pair_ms(runs, [&] { sink += convert(table); }, [&] { sink += convert(prose); });
  auto [quotes_ms, prose_again_ms] =
      bench::median_pair_ms(runs, [&] { sink += convert(quotes); }, [&] { sink += convert(prose); });
  double prose_median = (prose_ms + prose_again_ms) / 2;
  std::printf("worst cases of 400 KB: one table %.1f ms, deep quotes %.1f ms; prose %.1f ms; ratio %.2f (target <= 5)\n",
              table_ms, quotes_ms, prose_median, std::max(table_ms, quotes_ms) / prose_median);

  // One file per chapter, named by number and title as authors name them.
  const fs::path folder = dir / "Novel";
  fs::create_directories(folder);
  {
    std::size_t chapter = 0, at = 0;
    while (at < novel.markdown.size()) {
      std::size_t next = novel.markdown.find("\n# ", at + 1);
      next = next == std::string::npos ? novel.markdown.size() : next + 1;
      char name[32];
      std::snprintf(name, sizeof name, "%02zu Chapter.md", ++chapter);
      if (!write_file_atomic(folder / name, novel.markdown.substr(at, next - at))) return 1;
      at = next;
    }
  }
  bench::FreshBooks fresh;
  if (!bench::make_fresh_books(dir, runs, fresh)) return 1;
  auto& books = fresh.books;
  auto& drafts = fresh.drafts;
  project::Services services;
  std::size_t run = 0;
  auto import_folder = [&] {
    import::IngestTarget target{books[run], services, drafts[run], "", dir / ".tavlen-assets", dir};
    if (!import::ingest_markdown_manuscript_in(folder, target)) std::abort();
    ++run;
  };
  auto [import_ms, pandoc_ms] = bench::median_pair_ms(runs, import_folder, theirs);
  std::printf("markdown folder import: %.1f ms for %zu words in %zu files; pandoc -f markdown -t json: %.1f ms; ratio %.3f\n",
              import_ms, novel.words, novel.chapters.size(), pandoc_ms, import_ms / pandoc_ms);

  fs::remove_all(dir);
  return sink == 0;
}
