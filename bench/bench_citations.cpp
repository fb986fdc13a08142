// Speed of a citation plan of 400 citations of 150 sources on a warm engine host, against plain
// Node running the CSL processor with a prebuilt engine on the same items, the two in turn in the
// same run (each round one plan, then one Node process that renders twice untimed and times the
// third). Prints both medians and their ratio per style (the aim is at most 1.3).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/median_time.h"
#include "citations/builtin_styles.h"
#include "citations/citation_plan.h"
#include "common/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace tavlen::citations;
constexpr int kRuns = 7;

std::vector<CitationSource> sources() {
  const char* types[] = {"book", "article-journal", "chapter", "webpage", "report"};
  std::vector<CitationSource> out;
  for (int i = 0; i < 150; ++i) {
    CitationSource s;
    s.id = "s" + std::to_string(i);
    s.source_type = types[i % 5];
    s.title = "Title number " + std::to_string(i) + ": A Subtitle";
    s.authors = {"Family" + std::to_string(i % 37) + ", Given", "Other" + std::to_string(i) + ", A. B."};
    s.year = std::to_string(1950 + i % 70);
    s.container_title = "Container " + std::to_string(i % 11);
    s.publisher = "Press " + std::to_string(i % 7);
    s.publisher_place = "City";
    s.volume = std::to_string(i % 30);
    s.pages = std::to_string(i) + "-" + std::to_string(i + 9);
    if (i % 4 == 0) s.doi = "10.1000/" + std::to_string(i);
    if (i % 5 == 3) s.url = "https://example.org/" + std::to_string(i);
    s.include_uncited = i % 10 == 0;
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<CitationUse> uses() {
  std::vector<CitationUse> out;
  for (int i = 0; i < 400; ++i) out.push_back({"s" + std::to_string((i * 7) % 150), i % 3 ? "" : std::to_string(i)});
  return out;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-citations-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto all_sources = sources();
  const auto all_uses = uses();
  int status = 0;
  tavlen::engine::EngineHost host;
  std::vector<double> node_ms;
  for (auto id : {tavlen::style::CitationStyleId::chicago_notes, tavlen::style::CitationStyleId::ieee}) {
    tavlen::style::CitationsConfig config;
    config.enabled = true;
    config.style = id;
    // Warm: the host is running and the processor for the style is built.
    if (auto warm = build_plan(all_uses, all_sources, config, host); !warm) {
      std::fprintf(stderr, "%s\n", warm.error().c_str());
      return 2;
    }
    auto style = read_style_text(std::string(builtin_style_text(id)));
    auto request = plan_request(all_uses, all_sources, style && style->style.style_class == StyleClass::note).request;
    (void)tavlen::write_file_atomic(dir / "plan.json", request.dump());
    (void)tavlen::write_file_atomic(dir / "style.csl", builtin_style_text(id));
    (void)tavlen::write_file_atomic(dir / "locale.xml", en_us_locale_text());
    std::string command = "node '" TAVLEN_ENGINE_DIR "/../bench/bench_citations_node.mjs' '" TAVLEN_ENGINE_DIR "' '" +
                          (dir / "style.csl").string() + "' '" + (dir / "locale.xml").string() + "' '" +
                          (dir / "plan.json").string() + "' 1 2";
    // The second median is of the whole Node processes; the renders they timed are read instead.
    const auto [ours, node_process_ms] = tavlen::bench::median_pair_ms(
        kRuns, [&] { (void)build_plan(all_uses, all_sources, config, host); },
        [&] {
          // The process's own start and engine build are not timed: it prints its one timed render.
          FILE* node = popen(command.c_str(), "r");
          double ms = 0;
          if (!node || std::fscanf(node, "%lf", &ms) != 1) {
            std::fprintf(stderr, "The Node baseline did not answer.\n");
            status = 2;
          }
          if (node) pclose(node);
          node_ms.push_back(ms);
        });
    (void)node_process_ms;
    std::sort(node_ms.begin(), node_ms.end());
    const double plain = node_ms[node_ms.size() / 2];
    node_ms.clear();
    std::printf("%-14s build_plan %.1f ms, plain Node %.1f ms, ratio %.2f\n",
                std::string(builtin_style_file(id)).c_str(), ours, plain, plain > 0 ? ours / plain : 0.0);
  }
  fs::remove_all(dir);
  return status;
}
