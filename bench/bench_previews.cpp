// Speed of the styler's previews on the benchmark novel: "preview_section_svg" and
// "preview_section_proof" of one chapter with a warm engine, beside the whole book's
// "compile_document" "pdf" in the same run. Prints the three medians and the two ratios of a
// preview to the export (target: at most 0.1 each).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_app.h"
#include "bench/median_time.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

Json must(Result<Json> answer) {
  if (!answer) {
    std::fprintf(stderr, "%s\n", answer.error().c_str());
    std::exit(1);
  }
  return std::move(*answer);
}

}  // namespace

int main() {
  bench::NovelProject project("tavlen-bench-previews", TAVLEN_FONTS_DIR);
  const fs::path out = project.dir / "novel.pdf";
  // The styler's own calls: the book's style, a chapter from the middle of the book.
  const Json style = must(project.app.call("get_project_style"));
  std::string chapter;
  const std::string wanted = project.novel.chapters[project.novel.chapters.size() / 2].title;
  for (const Json& doc : must(project.app.call("get_all_documents"))) {
    if (doc["name"] == wanted) chapter = doc["id"].get<std::string>();
  }
  if (chapter.empty()) {
    std::fprintf(stderr, "No chapter \"%s\" in the novel project\n", wanted.c_str());
    return 1;
  }
  const Json svg_args = {{"docId", chapter}, {"config", style}};
  const Json proof_args = {{"docId", chapter}, {"config", style}, {"isPrint", true}};

  // Untimed: the engine warmed, as the styler finds it after its first preview.
  project.export_to("pdf", "print", out);
  must(project.app.call("preview_section_svg", svg_args));
  must(project.app.call("preview_section_proof", proof_args));

  const int runs = 7;
  const auto [svg, export_for_svg] = bench::median_pair_ms(
      runs, [&] { must(project.app.call("preview_section_svg", svg_args)); },
      [&] { project.export_to("pdf", "print", out); });
  const auto [proof, export_for_proof] = bench::median_pair_ms(
      runs, [&] { must(project.app.call("preview_section_proof", proof_args)); },
      [&] { project.export_to("pdf", "print", out); });
  const double whole = (export_for_svg + export_for_proof) / 2;
  std::printf("previews of one chapter of the %zu-word novel: svg %.1f ms, proof %.1f ms; whole-book pdf export "
              "%.1f ms\n",
              project.novel.words, svg, proof, whole);
  std::printf("ratio svg / export %.3f, proof / export %.3f (target <= 0.1 each)\n", svg / export_for_svg,
              proof / export_for_proof);
  return 0;
}
