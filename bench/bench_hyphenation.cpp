// How the print export breaks real prose into lines, beside the first-fit breaking it used before.
//
// Eight of Debian's licence texts (/usr/share/common-licenses, some 20,000 words) become one
// Markdown chapter each, are imported as the author imports a manuscript and printed through
// "compile_document" "pdf". The export's markup (its debug copy) is typeset once more by the
// engine alone with first-fit line breaking, the peer, and once with the justification off, whose
// word spaces are the font's natural ones. From pdftotext's word boxes of each PDF it prints: the
// body lines, those that end in a hyphen, the runs of three and more such lines (and the longest),
// the hyphens on a page's last line, and the loose lines (a justified line whose mean word space is
// more than twice the natural one). Then the engine's time on the markup of both breakings.
// Targets: runs of three or more at most 13, none longer than three, loose lines no more than the
// peer's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_app.h"
#include "bench/median_time.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "engine/engine_host.h"
#include "testing/outside_program.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"

namespace fs = std::filesystem;
using namespace tavlen;

namespace {

constexpr const char* kLicences[] = {"Apache-2.0", "Artistic", "BSD", "CC0-1.0",
                                     "GFDL-1.3", "GPL-3", "LGPL-2.1", "MPL-2.0"};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// A licence as a Markdown chapter: its name as the heading, each block of lines one paragraph,
// the characters Markdown reads as markup escaped so that the text prints as it stands.
std::string as_markdown(const std::string& name, const std::string& text) {
  std::string out = "# " + name + "\n";
  std::istringstream lines(text);
  std::string paragraph;
  auto flush = [&] {
    if (paragraph.empty()) return;
    std::string escaped;
    for (char c : paragraph) {
      if (std::string_view("*_`#<>[]\\").find(c) != std::string_view::npos) escaped += '\\';
      escaped += c;
    }
    // A paragraph that opens like a list item or a numbered one stays a paragraph.
    if (!escaped.empty() && std::string_view("-+=0123456789").find(escaped[0]) != std::string_view::npos) {
      escaped.insert(0, "\\");
    }
    out += "\n" + escaped + "\n";
    paragraph.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    const std::string_view words = trim_white_space(line);
    if (words.empty()) {
      flush();
      continue;
    }
    paragraph += (paragraph.empty() ? "" : " ") + std::string(words);
  }
  flush();
  return out;
}

struct Word {
  double x_min, x_max, height;
  std::string text;
};
using Line = std::vector<Word>;

double attribute(const std::string& tag, const char* name) {
  const auto at = tag.find(std::string(name) + "=\"");
  return at == std::string::npos ? 0 : std::strtod(tag.c_str() + at + std::strlen(name) + 2, nullptr);
}

// Each page's lines, top down: the words that share a baseline, left to right.
std::vector<std::vector<Line>> page_lines(const fs::path& pdf) {
  const auto read = testing::run_reader("{ pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null; }");
  if (!read.ok()) fail("pdftotext failed on " + pdf.string());
  const std::string& xml = read.output;
  std::vector<std::vector<Line>> pages;
  for (auto page = xml.find("<page "); page != std::string::npos;) {
    const auto next_page = xml.find("<page ", page + 1);
    std::map<long, Line> by_baseline;
    for (auto w = xml.find("<word ", page); w < next_page; w = xml.find("<word ", w + 1)) {
      const auto open = xml.find('>', w);
      const std::string tag = xml.substr(w, open - w);
      const double y_min = attribute(tag, "yMin"), y_max = attribute(tag, "yMax");
      by_baseline[std::lround(y_max)].push_back(
          {attribute(tag, "xMin"), attribute(tag, "xMax"), y_max - y_min,
           xml.substr(open + 1, xml.find("</word>", open) - open - 1)});
    }
    std::vector<Line> lines;
    for (auto& [y, line] : by_baseline) {
      std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x_min < b.x_min; });
      lines.push_back(std::move(line));
    }
    pages.push_back(std::move(lines));
    page = next_page;
  }
  return pages;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The lines set in the body size: the word height most words have. Running heads, folios and
// chapter titles are in other sizes or stand alone.
std::vector<std::vector<Line>> body_lines(const std::vector<std::vector<Line>>& pages) {
  std::map<long, int> heights;
  for (const auto& page : pages) {
    for (const auto& line : page) {
      for (const auto& word : line) ++heights[std::lround(word.height * 10)];
    }
  }
  long body = 0;
  int most = 0;
  for (auto [height, count] : heights) {
    if (count > most) body = height, most = count;
  }
  std::vector<std::vector<Line>> out;
  for (const auto& page : pages) {
    std::vector<Line> kept;
    for (const auto& line : page) {
      std::vector<double> h;
      for (const auto& word : line) h.push_back(word.height);
      if (line.size() >= 2 && std::abs(median(h) * 10 - body) <= 3) kept.push_back(line);
    }
    out.push_back(std::move(kept));
  }
  return out;
}

std::vector<double> gaps_of(const Line& line) {
  std::vector<double> gaps;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) gaps.push_back(line[i + 1].x_min - line[i].x_max);
  return gaps;
}

// The natural word space: the median space of a PDF set without justification.
double natural_space(const fs::path& ragged) {
  std::vector<double> gaps;
  for (const auto& page : body_lines(page_lines(ragged))) {
    for (const auto& line : page) {
      for (double gap : gaps_of(line)) gaps.push_back(gap);
    }
  }
  return median(gaps);
}

bool ends_hyphenated(const Line& line) {
  const std::string& last = line.back().text;
  // The engine's hyphen reads as "-" or as a soft hyphen in the text layer.
  return last.ends_with("-") || last.ends_with("\u00AD") || last.ends_with("\u2010");
}

struct Figures {
  std::size_t pages = 0, lines = 0, hyphenated = 0, runs = 0, longest = 0, at_foot = 0, loose = 0;
};

Figures figures_of(const fs::path& pdf, double natural) {
  const auto pages = page_lines(pdf);
  const auto body = body_lines(pages);
  Figures f;
  f.pages = pages.size();
  double measure = 0;
  for (const auto& page : body) {
    for (const auto& line : page) measure = std::max(measure, line.back().x_max);
  }
  std::size_t run = 0;
  auto end_run = [&] {
    if (run >= 3) ++f.runs;
    f.longest = std::max(f.longest, run);
    run = 0;
  };
  for (const auto& page : body) {
    for (const auto& line : page) {
      ++f.lines;
      if (ends_hyphenated(line)) {
        ++f.hyphenated;
        ++run;
      } else {
        end_run();
      }
      // A justified line reaches the measure; a paragraph's last line and a title do not.
      if (line.size() >= 4 && std::abs(line.back().x_max - measure) < 1.0) {
        const auto gaps = gaps_of(line);
        double mean = 0;
        for (double gap : gaps) mean += gap / gaps.size();
        if (mean > 2 * natural) ++f.loose;
      }
    }
    if (!page.empty() && ends_hyphenated(page.back())) ++f.at_foot;
  }
  end_run();
  return f;
}

void print_figures(const char* name, const Figures& f) {
  std::printf("%-22s %3zu pages, %4zu lines, %3zu hyphenated (%.1f %%), %2zu runs of three or more (longest %zu), "
              "%2zu hyphens at a page's foot, %2zu loose lines\n",
              name, f.pages, f.lines, f.hyphenated, f.lines ? 100.0 * f.hyphenated / f.lines : 0.0, f.runs, f.longest,
              f.at_foot, f.loose);
}

// The markup with its line breaking (and its hyphen cost) replaced by `breaking`.
std::string with_breaking(std::string source, const std::string& breaking) {
  static const std::regex lines(R"(\n#set par\(linebreaks: "optimized"\)\n#set text\(costs: \(hyphenation: [0-9.]+%\)\)\n)");
  std::string out = std::regex_replace(source, lines, "\n" + breaking + "\n", std::regex_constants::format_first_only);
  if (out == source) fail("The export's markup no longer sets its line breaking as this benchmark expects.");
  return out;
}

void typeset_to(const std::string& source, const fonts::FontCache& cache, const fs::path& out) {
  auto pdf = typeset::compile_world_to_pdf(typeset::ProofWorld::make(source, typeset::BuildState{}, &cache),
                                           engine::shared_host());
  if (!pdf) fail(pdf.error());
  if (!write_file_atomic(out, pdf->bytes)) fail("Cannot write " + out.string());
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("tavlen-bench-hyphenation-" + std::to_string(::getpid()));
  const fs::path manuscript = dir / "manuscript";
  fs::create_directories(manuscript);
  std::size_t words = 0;
  for (std::size_t i = 0; i < std::size(kLicences); ++i) {
    std::ifstream in(fs::path("/usr/share/common-licenses") / kLicences[i]);
    if (!in) fail(std::string("No licence text ") + kLicences[i] + " in /usr/share/common-licenses.");
    std::stringstream text;
    text << in.rdbuf();
    std::istringstream count(text.str());
    for (std::string word; count >> word;) ++words;
    char name[64];
    std::snprintf(name, sizeof name, "%02zu-%s.md", i + 1, kLicences[i]);
    if (!write_file_atomic(manuscript / name, as_markdown(kLicences[i], text.str()))) fail("Cannot write the chapters.");
  }

  int status = 0;
  {
    bench::BenchApp app(dir / "sandbox", TAVLEN_FONTS_DIR);
    bench::must(app.call("create_project", {{"name", "Prose"}, {"parentDir", dir.string()}}));
    bench::must(app.call("import_markdown_manuscript", {{"path", manuscript.string()}}));
    const fs::path ours = dir / "ours.pdf";
    bench::must(app.call("compile_document",
                         {{"request", {{"format", "pdf"}, {"target", "print"}, {"output_path", ours.string()}}}}));
    auto folder = typeset::private_folder();
    if (!folder) fail("No private folder: " + folder.error());
    auto source = read_file(*folder / "tavlen_typst_debug.typ");
    if (!source) fail("No debug copy of the markup: " + source.error());

    const auto cache = fonts::FontCache::build_with_dir(TAVLEN_FONTS_DIR);
    const std::string first_fit = with_breaking(*source, "#set par(linebreaks: \"simple\")");
    const fs::path peer = dir / "first-fit.pdf";
    typeset_to(first_fit, *cache, peer);
    std::string ragged = first_fit;
    const auto justify = ragged.find("justify: true,");
    if (justify == std::string::npos) fail("The book is not justified.");
    ragged.replace(justify, 14, "justify: false,");
    const fs::path ragged_pdf = dir / "ragged.pdf";
    typeset_to(ragged, *cache, ragged_pdf);
    const double natural = natural_space(ragged_pdf);

    std::printf("%zu words of prose in %zu chapters; natural word space %.2f pt\n", words, std::size(kLicences),
                natural);
    const Figures now = figures_of(ours, natural), before = figures_of(peer, natural);
    print_figures("export:", now);
    print_figures("first-fit (peer):", before);
    std::printf("runs of three or more %zu (target <= 13), longest %zu (target <= 3), loose lines %zu against %zu "
                "(target: no more)\n",
                now.runs, now.longest, now.loose, before.loose);

    const auto [optimised_ms, first_fit_ms] = bench::median_pair_ms(
        5, [&] { typeset_to(*source, *cache, dir / "timed.pdf"); }, [&] { typeset_to(first_fit, *cache, dir / "timed.pdf"); });
    std::printf("engine alone on the markup: %.1f ms, first-fit %.1f ms; ratio %.3f\n", optimised_ms, first_fit_ms,
                optimised_ms / first_fit_ms);
    if (now.runs > 13 || now.longest > 3 || now.loose > before.loose) status = 1;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
