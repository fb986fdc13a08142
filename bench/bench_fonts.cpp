// Speed of building the font cache over the shipped fonts folder beside reading the same font
// files whole, the two in turn in the same run: the start-up only looks at the folder, so the
// build should take at most half as long as the read. Prints both medians and their ratio; exits 1 when the build is
// slower than that.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "common/atomic_file.h"
#include "fonts/font_cache.h"

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : TAVLEN_FONTS_DIR;
  auto cache = tavlen::fonts::FontCache::build_with_dir(dir);
  const auto files = cache->font_paths();
  if (cache->body_family_count() == 0) {
    std::fprintf(stderr, "No built-in fonts in %s.\n", dir.c_str());
    return 2;
  }
  constexpr int kRuns = 41;
  std::size_t bytes = 0;
  std::size_t slots = 0;
  // Both read from the page cache: the first pass of each warms it. The two run in turn.
  const auto [read, build] = tavlen::bench::median_pair_ms(
      kRuns,
      [&] {
        bytes = 0;
        for (const auto& file : files) bytes += tavlen::read_file(file).value_or(std::string()).size();
      },
      [&] { slots = tavlen::fonts::FontCache::build_with_dir(dir)->typst_slot_count(); });
  const double ratio = build / read;
  std::printf("fonts folder: %zu families, %zu files, %.1f MB\n", cache->body_family_count(), slots,
              bytes / 1e6);
  std::printf("build the cache: %.2f ms (median of %d)\n", build, kRuns);
  std::printf("read the files whole: %.2f ms (median of %d)\n", read, kRuns);
  std::printf("build / read: %.3f (at most 0.5 wanted)\n", ratio);
  return ratio <= 0.5 ? 0 : 1;
}
