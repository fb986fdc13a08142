// Speed of baking the Typst preamble beside typesetting it, in turn in the same run: the default
// style's preamble is baked (a batch of 200 bakes a round, to be measurable), then compiled with
// one chapter of about 3,000 words through the engine host.
// Every build and preview bakes once, so the baking should cost at most 1 % of the typesetting it
// comes with. Prints both medians and their ratio; exits 1 above 1 %.
#include <cstdio>
#include <string>

#include "bench/median_time.h"
#include "engine/engine_host.h"
#include "typeset/typst_preamble.h"

namespace {

// One chapter opener and sixty paragraphs of fifty words, with one of each element.
std::string chapter() {
  std::string body =
      "\n#chapter-header(page-mark: {_page-marks += 1; _page-marks}, num-str: \"1\", title: \"The First Crossing\", sink: 0.250, align-dir: \"center\", "
      "ornament: \"\u2767\", above: \"decorative_numeral\", num-above-title: true, chapter-label: \"Chapter\", "
      "restart-numbering: true)\n\n";
  const std::string sentence =
      "The caravan left before dawn, and the salt lay white along the road that ran between the hills. ";
  for (int p = 0; p < 60; ++p) {
    for (int s = 0; s < 3; ++s) body += sentence;
    body += "\n\n";
    if (p == 20) body += "#verse-block[The road is long, \\ the salt is white.]\n\n#attribution-block[A song]\n\n";
    if (p == 40) body += "#conv-block[#conv-received(name: \"Ada\")[High?]\n#conv-sent[Higher.]]\n\n";
  }
  return body + "#metadata(\"section-end\") #_section-end-label#_mark-section-end({_page-marks += 1; _page-marks})\n";
}

}  // namespace

int main() {
  using namespace tavlen::style;
  using namespace tavlen::typeset;
  const ProjectStyleConfig style;
  TypstPreambleInput input;
  input.author = "Ada Quill";
  input.title = "The Salt Road";
  input.page = {6.125f, 9.25f, 1.0f, 1.375f, 1.25f, 0.875f};

  tavlen::engine::EngineHost host;
  tavlen::engine::CompileOptions job;
  job.world.source = to_typst_preamble_impl(style, input) + chapter();
  job.world.font_paths = {TAVLEN_FONTS_DIR};
  auto first = host.compile(job);  // starts the host and loads the fonts
  if (!first.ok()) {
    std::fprintf(stderr, "The chapter did not typeset: %s\n", first.error().c_str());
    return 2;
  }
  int pages = first->page_count;
  std::size_t baked = 0;
  constexpr int kBatch = 200;
  const auto [batch, compile] = tavlen::bench::median_pair_ms(
      9,
      [&] {
        for (int i = 0; i < kBatch; ++i) baked = to_typst_preamble_impl(style, input).size();
      },
      [&] {
        auto pdf = host.compile(job);
        pages = pdf.ok() ? pdf->page_count : 0;
      });
  const double bake = batch / kBatch;
  if (pages == 0) {
    std::fprintf(stderr, "A later typesetting failed.\n");
    return 2;
  }
  const double share = 100.0 * bake / compile;
  std::printf("default preamble: %zu bytes\n", baked);
  std::printf("bake preamble: %.1f us (median of 9 batches of %d)\n", 1000.0 * bake, kBatch);
  std::printf("typeset preamble + one chapter (%d pages) through the engine host: %.1f ms (median of 9)\n", pages,
              compile);
  std::printf("bake / typeset: %.3f %% (at most 1 %% wanted)\n", share);
  return share <= 1.0 ? 0 : 1;
}
