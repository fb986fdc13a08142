/*
 * Compares the quick page estimate with the length of the book once it is really typeset. run()
 * opens the project, turns the draft into sections and reads the style, then hands the same
 * sections and style to the estimate and to the PDF build, so the two page counts differ only by
 * method. A second thread readies the engine meanwhile, sharing the font cache with the later
 * build. ratio_line() words the outcome. Failed steps report to standard error and end with status
 * 1.
 */
#include "tools/page_estimate_check.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "common/text.h"
#include "compile/manuscript_walk.h"
#include "compile/page_estimates.h"
#include "document/unicode_chars.h"
#include "engine/engine_host.h"
#include "fonts/font_cache.h"
#include "project/database.h"
#include "project/stored_style.h"
#include "style/field_table.h"
#include "style/json_numbers.h"
#include "style/project_style.h"
#include "style/stored_codec.h"
#include "typeset/engine_world.h"
#include "typeset/pdf_output.h"

namespace tavlen::tools::page_estimate_check {

namespace fs = std::filesystem;

namespace {

std::string f32(float value) { return tavlen::plain_f32(value); }
const char* flag(bool value) { return value ? "true" : "false"; }

// A header line: two box-drawing rules, the title, then `after` rules.
std::string rule(std::string_view title, int after) {
  std::string line = "\u2500\u2500 " + std::string(title) + " ";
  // Added in a loop because the character takes more than one byte in UTF-8, so no single char
  // could be repeated to make the rule.
  for (int i = 0; i < after; ++i) line += "\u2500";
  return line + "\n";
}

// The characters of the longest title of a section that opens a chapter.
std::size_t longest_chapter_title(const std::vector<compile::Section>& sections) {
  std::size_t longest = 0;
  for (const auto& section : sections) {
    // Counted after decoding, since size() on the stored text gives bytes: a curly apostrophe
    // would count as three.
    if (section.opens_chapter) longest = std::max(longest, document::to_u32(section.title).size());
  }
  return longest;
}

}  // namespace

std::string ratio_line(std::uint32_t real_pages, std::uint32_t estimated_pages) {
  // Both counts become floats before the division; as integers, 171 / 160 would give 1.
  float ratio = static_cast<float>(real_pages) / static_cast<float>(estimated_pages);
  float percent = (ratio - 1.0f) * 100.0f;
  std::string difference = tavlen::fixed_f32(percent, 1);
  // Only a negative number brings its own sign. 152 real pages against 160 estimated give 0.950
  // and "-5.0", while equal counts give "+0.0".
  if (difference.front() != '-') difference.insert(0, "+");
  return "real / estimate ratio: " + tavlen::fixed_f32(ratio, 3) + "  (" + difference + "%)";
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "Usage: --page-estimate-check <project.db> [out_dir]\n";
    return 1;
  }
  // The engine finds pictures from its own root, so the book's folder is named in full.
  std::error_code absolute_error;
  fs::path project_path = fs::absolute(fs::path(args[0]), absolute_error);
  if (absolute_error) {
    std::cerr << "Failed to open " << args[0] << ": " << absolute_error.message() << "\n";
    return 1;
  }
  // Drops "." and ".." parts by text alone, without touching the disk: "/work/./book.db" becomes
  // "/work/book.db", whose parent later serves as the picture folder.
  project_path = project_path.lexically_normal();
  const fs::path out_dir = args.size() > 1 ? fs::path(args[1]) : fs::temp_directory_path();

  // The engine starts while the book is read, so the compile below finds it running.
  auto font_cache = fonts::FontCache::build_with_dir(fonts::fonts_dir(), std::nullopt);
  std::thread warm([&font_cache] { typeset::ready_engine(engine::shared_host(), *font_cache); });
  // Joins the thread on every way out, the early error returns included, because destroying a
  // std::thread that is still joinable ends the program. It is declared last of the three, so it
  // is destroyed first, while the font cache the thread borrows still exists.
  struct Joined {
    std::thread& thread;
    ~Joined() { thread.join(); }
  } joined{warm};

  project::Services services;
  // Comes before the open and the style load, as both are handed these services.
  style::provide_style(services);
  auto db = project::Database::open(project_path, services);
  if (!db) {
    std::cerr << "Failed to open " << args[0] << ": " << db.error() << "\n";
    return 1;
  }
  auto sections = compile::walk_draft_with_config(*db);
  if (!sections) {
    std::cerr << "Failed to walk draft: " << sections.error() << "\n";
    return 1;
  }
  auto stored = project::load_project_style(*db, services);
  if (!stored) {
    std::cerr << "Failed to load project style: " << stored.error() << "\n";
    return 1;
  }
  auto read = style::read_json_value<style::ProjectStyleConfig>(*stored);
  if (!read) {
    std::cerr << "Failed to load project style: " << read.error() << "\n";
    return 1;
  }
  const style::ProjectStyleConfig& style = *read;

  compile::EstimateCounts counts = compile::estimate_counts(*sections);
  const auto& body = style.body_text;
  std::uint32_t estimate = compile::estimate_page_count(*sections, style);
  std::cout << rule("Project data", 30)
            << "total_words:       " << counts.words << "\n"
            << "chapter_count:     " << counts.chapters << "\n"
            << "paragraph_count:   " << counts.paragraphs << "\n"
            << "scene_break_count: " << counts.scene_breaks << "\n"
            << "longest chapter title: " << longest_chapter_title(*sections) << " chars\n"
            << "\n"
            << rule("Style config (print)", 22)
            << "body_size_pt:      " << f32(style.body_size_pt) << "\n"
            << "line_height:       " << f32(body.line_height) << "\n"
            << "hyphenate:         " << flag(body.hyphenate) << "\n"
            << "text_align:        " << body.text_align << "\n"
            << "para_style:        " << (body.para_style == style::ParaStyle::block ? "Block" : "Indented") << "\n"
            << "spacing_em:        " << f32(body.spacing_em) << "\n"
            << "sink_pct:          " << static_cast<unsigned>(style.chapter_header.sink_pct) << "\n"
            << "header_font_size:  " << f32(style.header_font_size) << "\n"
            << "scene_break spacing_em: " << f32(style.scene_break.spacing_em) << "\n"
            << "\n"
            << rule("Estimates", 34)
            << "estimated print pages: " << estimate << "\n"
            << "estimated docx pages:  " << compile::estimate_docx_page_count(*sections) << "\n"
            << "\n";

  std::string stem = tavlen::path_text(project_path.stem());
  // A path ending in a separator has no file name and so an empty stem; the PDF is then
  // "Untitled_page_estimate_check.pdf".
  if (stem.empty()) stem = "Untitled";
  const fs::path output = out_dir / (stem + "_page_estimate_check.pdf");

  compile::CompileRequest request;
  request.format = compile::ExportFormat::pdf;
  request.target = compile::ExportTarget::print;
  request.theme_id = "default";
  request.output_path = tavlen::path_text(output);
  request.metadata = compile::CompileMeta{};
  request.metadata.title = stem;
  request.metadata.author = "Page Estimate Check";
  request.options.paper_size = bookparts::PaperSize::a4;
  // The request gets its own copy, as the build below also takes `style` itself.
  request.theme_config = style.clone();
  request.project_images_dir = tavlen::path_text(project_path.parent_path());

  // Flushed so that the heading shows before the long compile and not after it.
  std::cout << rule("Compiling real PDF (this can take a bit)", 2) << std::flush;
  auto real = typeset::build_pdf_with_page_count(request, *sections, style, font_cache.get(), engine::shared_host());
  if (!real) {
    std::cerr << "PDF compile failed: " << real.error() << "\n";
    return 1;
  }
  std::cout << "real print pages:  " << *real << "\n"
            << "PDF written to:    " << request.output_path << "\n"
            << "\n"
            << rule("Result", 37)
            << ratio_line(*real, estimate) << "\n";
  return 0;
}

}  // namespace tavlen::tools::page_estimate_check
