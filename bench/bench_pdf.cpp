// Speed of the print export on the benchmark novel: "compile_document" "pdf" from the request to
// the written file, beside the engine alone compiling the markup that export wrote (its debug
// copy) with the same fonts on the same host, in one run. Prints both medians and the ratio
// (target: at most 1.3).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "bench/median_time.h"
#include "bench/bench_app.h"
#include "common/app_paths.h"
#include "common/atomic_file.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  bench::NovelProject project("tavlen-bench-pdf", TAVLEN_FONTS_DIR);
  const fs::path& dir = project.dir;
  const bench::Novel& novel = project.novel;
  const fs::path out = dir / "novel.pdf";
  // A first export, untimed: it warms the engine and leaves the markup's debug copy.
  project.export_to("pdf", "print", out);
  const auto bytes = fs::file_size(out);
  auto folder = typeset::private_folder();
  auto source = folder ? read_file(*folder / "tavlen_typst_debug.typ") : Result<std::string>(err("no private folder"));
  if (!source) {
    std::fprintf(stderr, "No debug copy of the markup: %s\n", source.error().c_str());
    return 1;
  }
  const auto cache = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
  const fs::path raw_out = dir / "raw.pdf";
  const int runs = 7;
  const auto [ours, raw] = bench::median_pair_ms(
      runs, [&] { project.export_to("pdf", "print", out); },
      [&] {
        auto pdf = typeset::compile_world_to_pdf(typeset::ProofWorld::make(*source, typeset::BuildState{}, cache.get()));
        if (!pdf || !write_file_atomic(raw_out, pdf->bytes)) std::abort();
      });
  std::printf("pdf export: %.1f ms for %zu words, %zu footnotes (%ju bytes); engine alone: %.1f ms; ratio %.3f "
              "(target <= 1.3)\n",
              ours, novel.words, novel.footnotes, static_cast<std::uintmax_t>(bytes), raw, ours / raw);
  // Where the export's own time went, as its log tells it.
  if (auto data_dir = app_paths::app_data_dir()) {
    std::istringstream log(read_file(*data_dir / "logs" / "app.log").value_or(""));
    for (std::string line; std::getline(log, line);) {
      if (line.find("timing:") != std::string::npos) std::printf("%s\n", line.c_str());
    }
  }
  return 0;
}
