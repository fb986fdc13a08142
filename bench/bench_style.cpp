// Speed of the style's own JSON form beside the general JSON library, the two in turn in the same
// run: reading the default book design from its compact text into the record and writing it back,
// against parsing the same text into an ordered JSON value and dumping it. The record's reader
// checks every key, type and enumeration on the way, so it may take longer, but at most three
// times as long. Prints both medians and their ratio; exits 1 when the ratio is above 3.
#include <cstdio>
#include <string>

#include "bench/median_time.h"
#include "common/json.h"
#include "style/project_style.h"

int main() {
  using tavlen::style::ProjectStyleConfig;
  const std::string text = tavlen::style::write_compact(ProjectStyleConfig{});
  constexpr int kRuns = 2001;
  std::size_t written = 0;
  std::size_t dumped = 0;
  // The two run in turn, so that both meet the same load of the machine.
  const auto [style_ms, library_ms] = tavlen::bench::median_pair_ms(
      kRuns,
      [&] {
        auto read = tavlen::style::read_json_text<ProjectStyleConfig>(text);
        written = read ? tavlen::style::write_compact(*read).size() : 0;
      },
      [&] { dumped = tavlen::Json::parse(text).dump().size(); });
  if (written != text.size()) {
    std::fprintf(stderr, "The default style did not read back whole.\n");
    return 2;
  }
  const double style = 1000.0 * style_ms, library = 1000.0 * library_ms;
  const double ratio = style / library;
  std::printf("default style: %zu bytes of compact JSON (library dump %zu bytes)\n", text.size(), dumped);
  std::printf("style record read + write: %.1f us (median of %d)\n", style, kRuns);
  std::printf("ordered_json parse + dump: %.1f us (median of %d)\n", library, kRuns);
  std::printf("style / ordered_json: %.2f (at most 3 wanted)\n", ratio);
  return ratio <= 3.0 ? 0 : 1;
}
