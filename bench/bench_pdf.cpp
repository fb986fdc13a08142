// Speed of the print export on the benchmark novel, measured two ways in one run.
//
// In the window's process: "compile_document" "pdf" from the request to the written file, with
// the body size changed a little before each export as the styler changes the style, beside the
// engine alone compiling that export's markup (its debug copy) with another body size, so that
// neither is answered from the engine's memory of the run before. Prints both medians and the
// ratio (target: at most 1.3).
//
// In a new process, as a book is exported from the command line: `tavlen --export-project … pdf`
// beside LibreOffice turning our DOCX of the same book into a PDF, on the whole novel and on its
// first half. Prints the medians, the ratio on the whole novel (target: at most 0.22) and how much
// each grows from the half to the whole.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_app.h"
#include "bench/median_time.h"
#include "common/app_paths.h"
#include "common/atomic_file.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {


void run_or_abort(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "Failed: %s\n", command.c_str());
    std::abort();
  }
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The book file of the project written into `dir`.
fs::path book_file_in(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().extension() == ".tavlen" && entry.path().string().find("sandbox") == std::string::npos) {
      return entry.path();
    }
  }
  std::fprintf(stderr, "No book file in %s\n", dir.string().c_str());
  std::exit(1);
}

struct NewProcessTimes {
  double ours = 0;
  double office = 0;
};

// Our PDF in a new process and LibreOffice's PDF of our DOCX of the same book, `runs` times each.
NewProcessTimes new_process_times(bench::BenchApp& app, const fs::path& book, const fs::path& dir, int runs) {
  const fs::path docx = dir / "book.docx";
  const Json request = {{"format", "docx"}, {"target", "print"}, {"output_path", docx.string()}};
  bench::must(app.call("compile_document", {{"request", request}}));
  const fs::path ours_dir = dir / "ours";
  const fs::path office_dir = dir / "office";
  const fs::path office_profile = dir / "office-profile";
  const std::string ours = quoted(TAVLEN_EXE) + " --export-project " + quoted(book) + " " + quoted(ours_dir) +
                           " pdf > /dev/null";
  const std::string office = "soffice -env:UserInstallation=file://" + office_profile.string() +
                             " --headless --convert-to pdf --outdir " + quoted(office_dir) + " " + quoted(docx) +
                             " > /dev/null 2>&1";
  // Untimed: LibreOffice makes its profile on its first start.
  run_or_abort(office);
  const auto [ours_ms, office_ms] =
      bench::median_pair_ms(runs, [&] { run_or_abort(ours); }, [&] { run_or_abort(office); });
  return {ours_ms, office_ms};
}

}  // namespace

int main() {
  bench::NovelProject project("tavlen-bench-pdf", TAVLEN_FONTS_DIR);
  const fs::path& dir = project.dir;
  const bench::Novel& novel = project.novel;
  const fs::path out = dir / "novel.pdf";

  // The window's own calls: the book's style, the body a hundredth of a point larger each time.
  const Json style = bench::must(project.app.call("get_project_style"));
  int edits = 0;
  const auto export_pdf = [&] {
    Json changed = style;
    changed["body_size_pt"] = style["body_size_pt"].get<double>() + 0.01 * ++edits;
    const Json request = {{"format", "pdf"}, {"target", "print"}, {"output_path", out.string()}, {"theme_config", changed}};
    bench::must(project.app.call("compile_document", {{"request", request}}));
  };
  auto folder = typeset::private_folder();
  if (!folder) {
    std::fprintf(stderr, "No private folder: %s\n", folder.error().c_str());
    return 1;
  }
  const auto debug_copy = [&] {
    auto source = read_file(*folder / "tavlen_typst_debug.typ");
    if (!source) {
      std::fprintf(stderr, "No debug copy of the markup: %s\n", source.error().c_str());
      std::exit(1);
    }
    return std::move(*source);
  };

  // Untimed: a first export warms the engine; then the markup of one export per round, each with a
  // body size no timed export uses, for the engine alone.
  const int runs = 7;
  export_pdf();
  std::vector<std::string> sources;
  for (int i = 0; i < runs; ++i) {
    export_pdf();
    sources.push_back(debug_copy());
  }
  const auto bytes = fs::file_size(out);
  const auto cache = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
  const fs::path raw_out = dir / "raw.pdf";
  std::size_t next_source = 0;
  const auto [ours, raw] = bench::median_pair_ms(runs, export_pdf, [&] {
    auto pdf = typeset::compile_world_to_pdf(
        typeset::ProofWorld::make(sources[next_source++], typeset::BuildState{}, cache.get()), tavlen::engine::shared_host());
    if (!pdf || !write_file_atomic(raw_out, pdf->bytes)) std::abort();
  });
  std::printf("pdf export with a style change: %.1f ms for %zu words, %zu footnotes (%ju bytes); engine alone: "
              "%.1f ms; ratio %.3f (target <= 1.3)\n",
              ours, novel.words, novel.footnotes, static_cast<std::uintmax_t>(bytes), raw, ours / raw);
  // Where the export's own time went, as its log tells it.
  if (auto data_dir = app_paths::app_data_dir()) {
    std::istringstream log(read_file(*data_dir / "logs" / "app.log").value_or(""));
    std::string last;
    for (std::string line; std::getline(log, line);) {
      if (line.find("timing:") != std::string::npos) last = line;
    }
    if (!last.empty()) std::printf("%s\n", last.c_str());
  }

  // The first half of the novel as a book of its own, beside the whole.
  bench::Novel half = novel;
  half.chapters.resize(novel.chapters.size() / 2);
  const fs::path half_dir = dir / "half";
  fs::create_directories(half_dir);
  if (auto written = bench::write_novel_project(project.app, half, half_dir); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  const int process_runs = 3;
  const NewProcessTimes half_times = new_process_times(project.app, book_file_in(half_dir), half_dir, process_runs);
  bench::must(project.app.call("close_project"));
  const fs::path whole_dir = dir / "whole";
  fs::create_directories(whole_dir);
  if (auto written = bench::write_novel_project(project.app, novel, whole_dir); !written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  const NewProcessTimes whole = new_process_times(project.app, book_file_in(whole_dir), whole_dir, process_runs);
  std::printf("pdf in a new process: %.1f ms for the whole novel, %.1f ms for its first half; LibreOffice's PDF of "
              "our DOCX: %.1f ms and %.1f ms\n",
              whole.ours, half_times.ours, whole.office, half_times.office);
  std::printf("ratio ours / LibreOffice on the whole novel %.3f (target <= 0.22); half to whole: ours x%.2f, "
              "LibreOffice x%.2f\n",
              whole.ours / whole.office, whole.ours / half_times.ours, whole.office / half_times.office);
  return 0;
}
