// The engine host's peak resident size while the window prints a long book: "compile_document"
// "pdf" of books of 0.5, 1 and 2 million words (the benchmark novel's chapters over and over, an
// omnibus or a long series bible), each on a fresh host given its fonts first. Prints each peak,
// the time of each export and the ratio of the 2-million-word peak to the 0.5-million-word one
// (target: at most 1.5, the largest under 1.5 GiB), and ends with status 1 when a target is missed.
//
// Usage: bench_engine_peak [rounds] (1 unless told; the largest book takes gigabytes and tens of
// seconds)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_app.h"
#include "bench/engine_peak_watch.h"
#include "bench/median_time.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "typeset/engine_world.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

// The book of about `words` words, the novel's chapters taken in turn, written through the
// window's calls and closed again.
fs::path write_book(bench::BenchApp& app, const bench::Novel& novel, const fs::path& parent, std::size_t words) {
  bench::Novel book;
  const std::size_t per_chapter = novel.words / novel.chapters.size();
  const std::size_t chapters = (words + per_chapter - 1) / per_chapter;
  for (std::size_t c = 0; c < chapters; ++c) {
    bench::NovelChapter chapter = novel.chapters[c % novel.chapters.size()];
    chapter.title = "Chapter " + std::to_string(c + 1);
    book.chapters.push_back(std::move(chapter));
  }
  return bench::write_closed_novel_project(app, book, parent);
}

struct Measured {
  std::vector<double> ms;
  std::vector<long> peaks_kib;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const fs::path dir = fs::temp_directory_path() / "tavlen-bench-engine-peak";
  fs::remove_all(dir);
  bench::BenchApp app(dir / "sandbox", TAVLEN_FONTS_DIR);
  const auto fonts = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
  const bench::Novel novel = bench::generate_novel();

  const std::vector<std::size_t> sizes = {500000, 1000000, 2000000};
  std::vector<fs::path> books;
  for (std::size_t words : sizes) books.push_back(write_book(app, novel, dir / std::to_string(words), words));

  std::vector<Measured> measured(sizes.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      bench::must(app.call("open_project", {{"path", books[i].string()}}));
      const auto pdf = bench::timed_print_export(app, *fonts, dir / ("book-" + std::to_string(sizes[i]) + ".pdf"));
      if (!pdf.answer) std::printf("%zu words: the export answered \"%s\"\n", sizes[i], pdf.answer.error().c_str());
      measured[i].ms.push_back(pdf.ms);
      measured[i].peaks_kib.push_back(pdf.peak_kib);
      bench::must(app.call("close_project"));
    }
  }

  std::vector<double> peaks_mib;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::vector<double> mib;
    for (long kib : measured[i].peaks_kib) mib.push_back(kib / 1024.0);
    peaks_mib.push_back(bench::median(mib));
    std::printf("pdf of %zu words: engine host peak %.0f MiB (min %.0f, max %.0f), median %.0f ms, %d round(s)\n",
                sizes[i], peaks_mib.back(), *std::min_element(mib.begin(), mib.end()),
                *std::max_element(mib.begin(), mib.end()), bench::median(measured[i].ms), rounds);
  }
  const double ratio = peaks_mib[2] / peaks_mib[0];
  std::printf("peak 1 / 0.5 million words %.2f; 2 / 0.5 million words %.2f (target <= 1.5); peak at 2 million words "
              "%.0f MiB (target < 1536)\n",
              peaks_mib[1] / peaks_mib[0], ratio, peaks_mib[2]);
  fs::remove_all(dir);
  return ratio <= 1.5 && peaks_mib[2] < 1536 ? 0 : 1;
}
