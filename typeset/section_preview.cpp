/*
 * Turns one section of a book into Typst source and has the engine typeset it into one SVG text
 * per page. preview_pages only repacks its input for build_section_svg_pages, which refuses
 * oversized text, calls section_preview_source, builds the engine's world, compiles, splits the
 * result into pages and scales them. One TypstRun ties the steps together: the source builder
 * fills its build record and the world is made from that record, so the source must come first. A
 * debug copy of the source is written on a thread that, once started, is joined before the
 * function returns, on errors too.
 */
#include "typeset/section_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "common/applog.h"
#include "common/text.h"
#include "compile/book_facts.h"
#include "compile/citation_sections.h"
#include "compile/picture_checks.h"
#include "compile/text_limits.h"
#include "document/tiptap.h"
#include "engine/engine_host.h"
#include "style/colour_helpers.h"
#include "style/json_numbers.h"
#include "style/print_specs.h"
#include "typeset/book_source.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"
#include "typeset/missing_glyphs.h"
#include "typeset/first_para_markup.h"
#include "typeset/markup_state.h"
#include "typeset/page_rules.h"
#include "typeset/pdf_output.h"
#include "typeset/section_markup.h"
#include "typeset/svg_pages.h"
#include "typeset/typst_direction.h"
#include "typeset/typst_preamble.h"

namespace tavlen::typeset {

namespace {

using Clock = std::chrono::steady_clock;

// A duration as a debug line shows it: the largest unit that keeps a whole part ("1.5ms",
// "250µs", "2.000103s" with its trailing zeros dropped).
std::string duration_text(Clock::duration elapsed) {
  auto nanos = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  struct Unit {
    std::uint64_t size;
    int digits;
    const char* name;
  };
  for (Unit unit : {Unit{1000000000, 9, "s"}, Unit{1000000, 6, "ms"}, Unit{1000, 3, "\u00B5s"}}) {
    if (nanos < unit.size) continue;
    std::string fraction = std::to_string(nanos % unit.size);
    // The remainder has lost its leading zeros, so it is padded to the unit's width before
    // trailing zeros are cut: 2000103000 ns leaves 103000, which becomes "000103000" and gives
    // 2.000103s, not 2.103s.
    fraction.insert(0, static_cast<std::size_t>(unit.digits) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return std::to_string(nanos / unit.size) + (fraction.empty() ? "" : "." + fraction) + unit.name;
  }
  // Reached below 1000 ns, zero included, where no unit has a whole part.
  return std::to_string(nanos) + "ns";
}

// Stems come out in the set's sorted order; an empty set gives "{}".
std::string stems_text(const std::set<std::string>& stems) {
  std::string out = "{";
  for (const auto& stem : stems) {
    if (out.size() > 1) out += ", ";
    out += tavlen::debug_quoted(stem);
  }
  return out + "}";
}

// The page without bleed, the inside margin at least 0.375 in on trade sizes.
typeset::TypstPage preview_page(const style::ProjectStyleConfig& style) {
  const auto& specs = style.print_specs;
  style::PageTrim trim = style::page_trim(specs.page_size);
  bool office = specs.page_size == style::PageSize::us_letter || specs.page_size == style::PageSize::a4210x297;
  typeset::TypstPage page;
  page.width_in = trim.width_in;
  page.height_in = trim.height_in;
  page.margin_top_in = specs.margin_top_in;
  page.margin_bottom_in = specs.margin_bottom_in;
  // US Letter and A4 keep the inside margin as set. On other sizes 0.25 is raised to 0.375, while
  // 0.5 stays.
  page.margin_inside_in = office ? specs.margin_inner_in : std::max(specs.margin_inner_in, 0.375f);
  page.margin_outside_in = specs.margin_outer_in;
  return page;
}

}  // namespace

std::string section_preview_source(TypstRun& run, const SectionPreviewInput& input) {
  const compile::Section& section = input.section;
  const compile::CompileMeta& meta = input.meta;
  // Stands in for the book when no Draft is given. The text direction below is judged from this
  // one section even when there is a Draft.
  const std::vector<compile::Section> alone{section};
  const std::vector<compile::Section>& book = input.all_sections ? *input.all_sections : alone;

  // No section is linked in a preview and no endnote is collected for a page of its own.
  begin_markup(run.markup, {}, input.style, input.citations.plan);
  MarkupState& state = run.markup;
  state.citation_cursor = input.citations.before;
  state.endnotes_linkable = false;
  bookparts::book_index::install(run.index, book, meta.language);
  run.language = meta.language;
  run.build.picture_files.clear();
  // The pictures it shows, its title picture among them, belong to the chapter: an engine error
  // over one names it, as the book's export does.
  run.build.section_title = section.title;
  run.build.section_id = section.id;

  // When no adjusted copy is made, the given style is used as it is. The reference below may point
  // into this copy, so the copy has to stay alive until the source is finished.
  auto print_copy = style::for_print(input.style);
  const style::ProjectStyleConfig& print = print_copy ? *print_copy : input.style;
  run.build.picture_side = compile::page_picture_side(print.print_specs);

  const std::string title = meta.title.empty() ? "Untitled" : meta.title;
  run.direction = compile::book_direction(meta.language, title, alone, print.number_digits, run.bodies);

  // Holds a value even for an empty folder, since it is made from a plain string.
  const std::optional<std::string> folder = input.project_folder;
  TypstPage page = preview_page(print);
  const std::string head = typst_source_head(run, SourceHead{
      print, meta.author, title, page, folder,
      forced_edge_set_typst(run, print, folder, 300, true, print.print_specs.margin_outer_in, 0.0f), meta.language});

  // Without a Draft the markup receives an empty list, unlike the index, which receives the
  // section alone.
  static const std::vector<compile::Section> kNoSections;
  // Raised only around the building of the content, so later users of the same state do not see
  // it.
  state.section_preview = true;
  std::string content = build_section_content(run, SectionMarkupInput{
      section, print, true, meta.author, meta.year, meta.author_photo_path, folder,
      input.all_sections ? *input.all_sections : kNoSections, title, meta.subtitle, false});
  state.section_preview = false;

  // Reads the direction set on the run above. The digit one chosen here is the sample in a Typst
  // numbering pattern, which makes the counting follow that numeral system.
  style::NumberDigits digits = typst_direction(run.direction).digits;
  const char* one = digits == style::NumberDigits::persian ? "\u06F1"
                    : digits == style::NumberDigits::arabic ? "\u0661"
                                                            : "1";
  std::string numbering =
      std::string("#_numbering-style.update(\"") + one + "\")\n#_isolated-preview.update(true)\n";

  end_markup(run.markup);
  // The updates stand after the preamble and before the content, so they hold from the section's
  // first page.
  return head + numbering + "\n" + content;
}

tavlen::Result<std::vector<std::string>> build_section_svg_pages(
    const SectionPreviewInput& input, const std::shared_ptr<const fonts::FontCache>& font_cache,
    const std::optional<std::filesystem::path>& custom_fonts_dir, float screen_scale, engine::EngineHost& host) {
  TypstRun run;
  Clock::time_point start = Clock::now();
  // Checked first, so a refused section costs no source, thread or engine run.
  if (auto refusal = compile::oversized_text(input.section.title, run.bodies.of(input.section.content))) return tavlen::err(*refusal);
  std::string source = section_preview_source(run, input);
  // The debug copy is written (and synced to the disk) while the engine typesets.
  std::jthread debug_copy([copy = source] { write_debug_copy(copy); });

  Clock::time_point written = Clock::now();
  std::optional<std::string> custom_dir;
  if (custom_fonts_dir) custom_dir = tavlen::path_text(*custom_fonts_dir);
  // The source is moved away here, which is why the debug thread was given its own copy earlier.
  ProofWorld world = build_proof_world(std::move(source), run.build, input.style, font_cache.get(), custom_dir);
  // The fallback fonts the printed book is given, so that the preview shows the same pages.
  auto& fonts = world.world.font_paths;
  const auto fallback = glyphs_for_book(std::span(&input.section, 1), fonts).fallback_files;
  // Fallbacks go behind the fonts already listed. They must be added before the world is moved
  // into the options, after which this reference is no longer to be used.
  fonts.insert(fonts.end(), fallback.begin(), fallback.end());
  Clock::time_point built = Clock::now();
  engine::CompileOptions options;
  options.world = std::move(world.world);
  options.format = engine::OutputFormat::svg;
  auto compiled = host.compile(options);
  Clock::time_point done = Clock::now();
  // Logged before the result is checked, so a failed compile is timed too. The world time includes
  // the search for fallback fonts.
  std::cerr << "[preview] source=" << duration_text(written - start) << " world=" << duration_text(built - written)
            << " compile=" << duration_text(done - built)
            << "  custom_stems=" << stems_text(font_cache ? font_cache->startup_custom_stems() : std::set<std::string>{})
            << "\n";
  if (!compiled) return compiled.take_error();

  // The engine's page count is passed along as a check: splitting fails if the SVG holds a
  // different number of page groups.
  auto pages = split_svg_pages(std::move(compiled->bytes), static_cast<std::size_t>(compiled->page_count));
  if (!pages) return pages.take_error();
  // NaN is tested apart because std::max would return it unchanged. A scale of 0.5 becomes 1 and 2
  // stays 2, at which a 432pt width is written as 1152 pixels.
  float scale = std::isnan(screen_scale) ? 1.0f : std::max(screen_scale, 1.0f);
  for (auto& svg : *pages) svg_at_screen_scale(svg, scale);
  return std::move(*pages);
}

tavlen::Result<std::vector<std::string>> preview_pages(const compile::PreviewInput& input) {
  // The bundle mostly holds references into the input; it is a temporary that lives until the call
  // has returned.
  return build_section_svg_pages(SectionPreviewInput{input.section, input.style, input.meta, input.project_folder,
                                                     input.all_sections, input.citations},
                                 input.font_cache, input.custom_fonts_dir, input.screen_scale, input.engine);
}

}  // namespace tavlen::typeset
