// Speed of the styler's previews on the benchmark novel: "preview_section_svg" and
// "preview_section_proof" of one chapter with a warm engine, each answer written as the text the
// window's bridge hands the page, beside the whole book's "compile_document" "pdf" in the same run. Every call carries a style a little different from the
// last, as the styler's calls do, so that no run is answered from the engine's memory of the one
// before. Prints the three medians and the two ratios of a preview to the export (target: at most
// 0.1 each), and the size of the proof's answer as the window asks for it (font files by address)
// beside the stand-alone page's (font files inline), and the size of the SVG answer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_app.h"
#include "bench/median_time.h"

namespace fs = std::filesystem;
using namespace tavlen;

int main() {
  bench::NovelProject project("tavlen-bench-previews", TAVLEN_FONTS_DIR);
  const fs::path out = project.dir / "novel.pdf";
  // The styler's own calls: the book's style, a chapter from the middle of the book.
  const Json style = bench::must(project.app.call("get_project_style"));
  std::string chapter;
  const std::string wanted = project.novel.chapters[project.novel.chapters.size() / 2].title;
  for (const Json& doc : bench::must(project.app.call("get_all_documents"))) {
    if (doc["name"] == wanted) chapter = doc["id"].get<std::string>();
  }
  if (chapter.empty()) {
    std::fprintf(stderr, "No chapter \"%s\" in the novel project\n", wanted.c_str());
    return 1;
  }
  // The book's style with the body a hundredth of a point larger at each call.
  int edits = 0;
  const auto edited = [&] {
    Json changed = style;
    changed["body_size_pt"] = style["body_size_pt"].get<double>() + 0.01 * ++edits;
    return changed;
  };
  // Each call as the window pays for it: its answer written as the text the bridge hands the page.
  const auto svg_answer = [&] {
    return bench::must(project.app.call("preview_section_svg", {{"docId", chapter}, {"config", edited()}}));
  };
  const auto svg = [&] { return bench::window_answer_text(svg_answer()).size(); };
  // The window's call; the answer's size as it travels to the page.
  const auto proof_answer = [&](bool link_fonts) {
    const Json args = {{"docId", chapter}, {"config", edited()}, {"isPrint", false}, {"linkFonts", link_fonts}};
    return bench::window_answer_text(bench::must(project.app.call("preview_section_proof", args))).size();
  };
  const auto proof = [&] { proof_answer(true); };
  const auto whole = [&] {
    const Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}, {"theme_config", edited()}};
    bench::must(project.app.call("compile_document", {{"request", request}}));
  };

  // Untimed: the engine warmed, as the styler finds it after its first preview.
  whole();
  svg();
  proof();

  const int runs = 7;
  const auto [svg_ms, export_for_svg] = bench::median_pair_ms(runs, svg, whole);
  const auto [proof_ms, export_for_proof] = bench::median_pair_ms(runs, proof, whole);
  std::printf("previews of one chapter of the %zu-word novel: svg %.1f ms, proof %.1f ms; whole-book pdf export "
              "%.1f ms\n",
              project.novel.words, svg_ms, proof_ms, (export_for_svg + export_for_proof) / 2);
  std::printf("ratio svg / export %.3f, proof / export %.3f (target <= 0.1 each)\n", svg_ms / export_for_svg,
              proof_ms / export_for_proof);
  const std::size_t linked = proof_answer(true), alone = proof_answer(false);
  const Json pages = svg_answer();
  std::printf("svg answer %.1f kB for %zu pages\n", bench::window_answer_text(pages).size() / 1000.0, pages.size());
  std::printf("proof answer %.1f kB with the font files by address, %.1f kB with them inline (ratio %.3f)\n",
              linked / 1000.0, alone / 1000.0, static_cast<double>(linked) / static_cast<double>(alone));
  return 0;
}
