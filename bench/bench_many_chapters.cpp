// A book of many short chapters printed as the window prints it: "compile_document" "pdf" of books
// of 500, 1,000 and 2,000 chapters of 250 words each (a collection of poems or stories, a long
// serial), the three exported in turn in each round so that all meet the same load of the machine.
// Prints each median, the ratio of 2,000 chapters to 500 (linear: 4; target: at most 4.3) and the
// engine host's peak resident size during each export (target: under 1 GiB at 2,000 chapters),
// and ends with status 1 when a target is missed.
//
// Usage: bench_many_chapters [rounds] (3 unless told)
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
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "typeset/engine_world.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

constexpr int kWords = 250;

// A chapter's body: paragraphs of fifty words drawn from a short list, in the editor's form.
std::string chapter_body(int chapter) {
  static const char* const words[] = {"the", "harbour", "lamp", "was", "lit", "and", "every", "boat",
                                      "came", "home", "slowly", "over", "grey", "water", "while", "gulls"};
  Json paragraphs = Json::array();
  std::string text;
  for (int w = 0; w < kWords; ++w) {
    text += words[(chapter * 7 + w * 5) % 16];
    if (w % 50 == 49) {
      paragraphs.push_back(Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text + "."}}})}});
      text.clear();
    } else {
      text += ' ';
    }
  }
  return Json{{"type", "doc"}, {"content", paragraphs}}.dump();
}

// The book of `chapters` chapters, written through the window's calls and closed again.
fs::path write_book(bench::BenchApp& app, const fs::path& parent, int chapters) {
  bench::Novel book;
  for (int c = 1; c <= chapters; ++c) book.chapters.push_back({"Piece " + std::to_string(c), chapter_body(c)});
  return bench::write_closed_novel_project(app, book, parent);
}

struct Measured {
  std::vector<double> ms;
  long peak_kib = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path dir = fs::temp_directory_path() / "tavlen-bench-many-chapters";
  fs::remove_all(dir);
  bench::BenchApp app(dir / "sandbox", TAVLEN_FONTS_DIR);
  const auto fonts = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);

  const std::vector<int> sizes = {500, 1000, 2000};
  std::vector<fs::path> books;
  for (int chapters : sizes) books.push_back(write_book(app, dir / std::to_string(chapters), chapters));

  std::vector<Measured> measured(sizes.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      bench::must(app.call("open_project", {{"path", books[i].string()}}));
      const auto pdf = bench::timed_print_export(app, *fonts, dir / ("book-" + std::to_string(sizes[i]) + ".pdf"));
      bench::must(pdf.answer);
      measured[i].ms.push_back(pdf.ms);
      measured[i].peak_kib = std::max(measured[i].peak_kib, pdf.peak_kib);
      bench::must(app.call("close_project"));
    }
  }

  std::vector<double> medians;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    auto times = measured[i].ms;
    std::sort(times.begin(), times.end());
    medians.push_back(times[times.size() / 2]);
    std::printf("pdf of %d chapters of %d words: median %.0f ms of %d rounds; engine host peak %.0f MiB\n", sizes[i],
                kWords, medians.back(), rounds, measured[i].peak_kib / 1024.0);
  }
  const double ratio = medians[2] / medians[0];
  const double peak_mib = measured[2].peak_kib / 1024.0;
  std::printf("ratio 1,000 / 500 chapters %.2f (linear: 2); 2,000 / 500 chapters %.2f (linear: 4; target <= 4.3)\n",
              medians[1] / medians[0], ratio);
  std::printf("engine host peak at 2,000 chapters %.0f MiB (target < 1024)\n", peak_mib);
  fs::remove_all(dir);
  return ratio <= 4.3 && peak_mib < 1024 ? 0 : 1;
}
