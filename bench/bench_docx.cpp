// Speed of the DOCX writer on the benchmark novel (120,000 words) beside pandoc turning the same
// book as Markdown into DOCX, in one run; prints the ratio of our time to pandoc's (target: at
// most 0.5).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "bench/novel_fixture.h"
#include "common/atomic_file.h"
#include "docx/book.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  const bench::Novel novel = bench::generate_novel();
  std::vector<compile::Section> sections;
  for (std::size_t i = 0; i < novel.chapters.size(); ++i) {
    compile::Section s;
    s.id = "chapter-" + std::to_string(i + 1);
    s.title = novel.chapters[i].title;
    s.kind = "chapter";
    s.content = novel.chapters[i].content;
    s.chapter_number = static_cast<std::uint32_t>(i + 1);
    s.opens_chapter = true;
    sections.push_back(s);
  }
  const fs::path dir = fs::temp_directory_path() / "tavlen-bench-docx";
  fs::create_directories(dir);
  const fs::path md_file = dir / "novel.md";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;

  const style::ProjectStyleConfig style = style::default_project_style();
  compile::CompileMeta meta;
  meta.title = "Benchmark Novel";
  meta.author = "Bench Writer";
  size_t bytes = 0;
  const int runs = 5;
  const double ours = bench::median_ms(runs, [&] {
    docx::BookInput input{sections, style, meta, {}, compile::DocxVariant::word, std::nullopt,
                                   std::nullopt, nullptr};
    auto built = docx::build_book_docx(input);
    if (!built) std::abort();
    bytes = built->bytes.size();
    if (!write_file_atomic(dir / "ours.docx", built->bytes)) std::abort();
  });
  const std::string command = "pandoc -f markdown -t docx -o '" + (dir / "pandoc.docx").string() + "' '" +
                              md_file.string() + "'";
  const double theirs = bench::median_ms(runs, [&] {
    if (std::system(command.c_str()) != 0) std::abort();
  });
  std::printf("docx writer: %.1f ms for %zu words (%zu bytes); pandoc: %.1f ms; ratio %.3f (target <= 0.5)\n",
              ours, novel.words, bytes, theirs, ours / theirs);
  fs::remove_all(dir);
  return 0;
}
