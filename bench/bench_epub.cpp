// Speed of the e-book export on the benchmark novel: "compile_document" "epub" for the generic
// target from the request to the written file, beside pandoc turning the same novel as Markdown
// into EPUB 3, in one run. Prints both medians and the ratio (target: at most 0.5).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/median_time.h"
#include "bench/bench_app.h"
#include "common/atomic_file.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  bench::NovelProject project("tavlen-bench-epub", TAVLEN_FONTS_DIR);
  const fs::path& dir = project.dir;
  const bench::Novel& novel = project.novel;
  const fs::path md_file = dir / "novel.md";
  if (!write_file_atomic(md_file, novel.markdown)) return 1;

  const fs::path out = dir / "novel.epub";
  const std::string command = "pandoc -f markdown -t epub3 --metadata title='Novel' -o '" +
                              (dir / "pandoc.epub").string() + "' '" + md_file.string() + "'";
  const int runs = 5;
  const auto [ours, theirs] = bench::median_pair_ms(
      runs, [&] { project.export_to("epub", "generic", out); },
      [&] {
        if (std::system(command.c_str()) != 0) std::abort();
      });
  const auto bytes = fs::file_size(out);
  std::printf("epub export: %.1f ms for %zu words, %zu footnotes (%ju bytes); pandoc: %.1f ms; ratio %.3f "
              "(target <= 0.5)\n",
              ours, novel.words, novel.footnotes, static_cast<std::uintmax_t>(bytes), theirs, ours / theirs);
  return 0;
}
