// Speed of the Word export on the benchmark novel (120,000 words): "compile_document" "docx" from
// the request to the written file (the book read from its project, walked and written), beside
// pandoc turning the same novel as Markdown into DOCX, the two run in turn in one run. Prints both
// medians and the ratio of our time to pandoc's (target: at most 0.5).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_app.h"
#include "bench/median_time.h"
#include "common/atomic_file.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  bench::NovelProject project("tavlen-bench-docx", TAVLEN_FONTS_DIR);
  const fs::path& dir = project.dir;
  const bench::Novel& novel = project.novel;
  const fs::path md_file = dir / "novel.md";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;

  const fs::path out = dir / "novel.docx";
  const std::string command = "pandoc -f markdown -t docx -o '" + (dir / "pandoc.docx").string() + "' '" +
                              md_file.string() + "'";
  const int runs = 5;
  const auto [ours, theirs] = bench::median_pair_ms(
      runs, [&] { project.export_to("docx", "generic", out); },
      [&] {
        if (std::system(command.c_str()) != 0) std::abort();
      });
  const auto bytes = fs::file_size(out);
  std::printf("docx export (compile_document): %.1f ms for %zu words (%ju bytes); pandoc: %.1f ms; ratio %.3f "
              "(target <= 0.5)\n",
              ours, novel.words, static_cast<std::uintmax_t>(bytes), theirs, ours / theirs);
  return 0;
}
