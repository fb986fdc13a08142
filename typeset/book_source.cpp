// The whole book as one Typst source, and the head that every Typst source opens with.
#include "typeset/book_source.h"

#include <algorithm>

#include "bookparts/book_index.h"
#include "bookparts/rtl.h"
#include "common/text.h"
#include "compile/citation_sections.h"
#include "compile/language_tag.h"
#include "compile/picture_checks.h"
#include "document/tiptap.h"
#include "fonts/font_cache.h"
#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "style/print_specs.h"
#include "typeset/build_state.h"
#include "typeset/contents_page.h"
#include "typeset/endnotes_page.h"
#include "typeset/first_para_markup.h"
#include "typeset/markup_state.h"
#include "compile/page_estimates.h"
#include "typeset/page_rules.h"
#include "typeset/section_markup.h"
#include "typeset/typst_direction.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

namespace {

// Keeps the engine's own small capitals and fakes them (upper case at 0.8em) in fonts that have
// none: the probe word measures the same with and without them.
constexpr std::string_view kSmallCapsFallback =
    "\n#let _typst-smallcaps = smallcaps\n#let smallcaps(body) = context {\n"
    "  if measure(_typst-smallcaps[hamburgefonstiv]).width != measure[hamburgefonstiv].width {\n"
    "    _typst-smallcaps(body)\n  } else {\n    show regex(\"\\\\p{Ll}+\"): it => text(size: 0.8em, upper(it))\n"
    "    body\n  }\n}\n";

}  // namespace

std::string_view small_caps_fallback() { return kSmallCapsFallback; }

// Gives an empty string for a left-to-right book with neither Arabic nor Persian digits, so that
// the engine's defaults stand. It reads run.direction, which build_typst_source sets before it
// asks for the head.
std::string book_direction(TypstRun& run) {
  typeset::TypstDirection direction = typst_direction(run.direction);
  std::string out;
  if (direction.rtl_book) out += "#set text(dir: rtl)\n#set page(binding: right)\n";
  // Typst takes the digit system of a numbering from the counting symbol in its pattern, so the
  // digit one of a script is enough to number in that script. Null leaves the numbering rules out.
  const char* one = direction.digits == style::NumberDigits::arabic    ? "\u0661"
                    : direction.digits == style::NumberDigits::persian ? "\u06F1"
                                                                       : nullptr;
  if (one) {
    out += std::string("#set footnote(numbering: \"") + one + "\")\n#set enum(numbering: \"" + one + ".\")\n";
  }
  return out;
}

std::string typst_lang_code(std::string_view tag) { return compile::two_letter_language(tag); }

// The bleed is added to the width once and to the height twice, as the binding edge has none: a 6
// by 9 in trim with 0.125 in of bleed gives a page of 6.125 by 9.25 in. The top, bottom and
// outside margins grow by the same bleed, so the text block keeps its place on the trimmed page.
typeset::TypstPage page_geometry(const style::ProjectStyleConfig& style, std::uint32_t estimated_pages) {
  const auto& specs = style.print_specs;
  style::PageTrim trim = style::page_trim(specs.page_size);
  float bleed = specs.bleed_size_in;
  typeset::TypstPage page;
  page.width_in = trim.width_in + bleed;
  page.height_in = trim.height_in + 2 * bleed;
  page.margin_top_in = specs.margin_top_in + bleed;
  page.margin_bottom_in = specs.margin_bottom_in + bleed;
  // The page estimate bears on this margin alone, and no bleed is added to it.
  page.margin_inside_in = style::effective_inner_margin_in(specs.page_size, specs.margin_inner_in, estimated_pages);
  page.margin_outside_in = specs.margin_outer_in + bleed;
  return page;
}

std::string typst_source_head(TypstRun& run, const SourceHead& head) {
  const style::ProjectStyleConfig& print = head.print;
  TypstPreambleInput preamble_input{head.author, head.title, head.page, typst_direction(run.direction)};
  std::string preamble = to_typst_preamble_impl(print, preamble_input);
  // Lines are broken for the whole paragraph at once, which weighs every hyphen and keeps two in
  // a row rare (first-fit hyphenated a quarter of all lines, in runs of up to five); the hyphen's
  // cost, half again the engine's own, takes away nearly half of the hyphens left without setting
  // more lines loose. Previews break the same way, or they would show other pages.
  preamble += "\n#set par(linebreaks: \"optimized\")\n#set text(costs: (hyphenation: 150%))\n";
  preamble += page_background_set_typst(run, print, head.pictures, head.page);
  preamble += head.edges;

  // The font directory goes in as a Typst comment: it sets nothing, but another directory makes
  // another source text.
  std::string text_settings = "// font directory: " + tavlen::path_text(fonts::fonts_dir()) +
                              "\n#set text(font: \"" +
                              typst_string_literal(style::effective_body_typst_name(print)) + "\", lang: \"" +
                              typst_lang_code(head.language) + "\")\n" + book_direction(run);
  std::string first_para = build_drop_cap_function(print) + "\n#let lead-smallcaps(body) = text(size: " +
                           tavlen::plain_f32(print.small_caps.font_size_em) +
                           "em, tracking: " + tavlen::plain_f32(print.small_caps.letter_spacing_em) +
                           "em, smallcaps(body))\n";
  std::string subheadings = build_raise_cap_function(print) + build_subheading_functions(run, print);
  // The small capitals fallback has to come first: a Typst function sees the names defined above
  // it, and lead-smallcaps further down calls smallcaps.
  return std::string(kSmallCapsFallback) + "\n" + preamble + "\n\n" + text_settings + "\n\n" + first_para +
         "\n\n\n\n" + subheadings + "\n\n";
}

std::string build_typst_source(TypstRun& run, const compile::CompileRequest& request, const std::vector<compile::Section>& sections,
                               const style::ProjectStyleConfig& style, const compile::BookFacts& facts,
                               bool forced_edges, std::uint32_t page_count,
                               const std::optional<citations::CitationPlan>& citation_plan) {
  BuildState& state = run.build;
  // The lists are appended to below, so entries left from an earlier build with the same run would
  // mix in old offsets and make part_cuts, which checks the count of section_starts, give no cuts.
  state.picture_files.clear();
  state.section_starts.clear();
  state.contents_ends.clear();
  state.picture_sections.clear();

  // The print style is a reference into this copy when there is one, so the copy has to live until
  // the source is built.
  auto print_copy = style::for_print(style);
  const style::ProjectStyleConfig& print = print_copy ? *print_copy : style;
  state.picture_side = compile::page_picture_side(print.print_specs);
  std::uint32_t estimate = compile::estimate_page_count(sections, print, run.bodies);
  const auto& meta = request.metadata;
  run.direction = facts.direction;

  const std::optional<std::string>& pictures = request.project_images_dir;
  const std::string author = meta.author.empty() ? "Unknown Author" : meta.author;
  const std::string title = meta.title.empty() ? "Untitled" : meta.title;
  TypstPage page = page_geometry(print, estimate);
  std::string edges;
  if (forced_edges) {
    edges = forced_edge_set_typst(run, print, pictures, page_count, false, print.print_specs.margin_outer_in,
                                  print.print_specs.bleed_size_in);
  }
  const std::string head =
      typst_source_head(run, SourceHead{print, author, title, page, pictures, std::move(edges), meta.language});

  // Offsets in the build state count bytes of the returned string, head included: with a head of
  // 10000 bytes and 2500 bytes of body written, the next section starts at 12500. part_source
  // repeats everything before body_start in every part.
  state.body_start = head.size();
  begin_markup(run.markup, sections, print, citation_plan);
  bookparts::book_index::install(run.index, sections, meta.language);
  run.language = meta.language;
  std::string body;
  bool first = true;
  // The automatic contents page stands where the export placed it.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const compile::Section& section = sections[i];
    // An index from 0 up to the last section puts the contents page before that section; the
    // section count itself puts it after the last one, below the loop.
    if (facts.contents_at == i) {
      body += build_toc_page(run, sections, print);
      // Recorded before the section's own start, so both offsets are equal and part_cuts can cut
      // right after the contents page.
      state.contents_ends.push_back(head.size() + body.size());
      first = false;
    }
    state.section_title = section.title;
    state.section_id = section.id;
    state.section_starts.emplace_back(head.size() + body.size(), section.title);
    // The section's start is already recorded, so endnotes set ahead of the references count as
    // part of that section.
    if (section.kind == "references") body += take_endnotes_page(run, print);
    body += build_section_content(run, SectionMarkupInput{section, print, first, meta.author, meta.year,
                                                     meta.author_photo_path, pictures, sections, meta.title,
                                                     meta.subtitle, request.options.scenes_on_new_page});
    // A contents page that is a section of its own is recorded like the automatic one, once its
    // markup is written.
    if (section.kind == "toc") state.contents_ends.push_back(head.size() + body.size());
    first = false;
  }
  state.section_title.clear();
  state.section_id.clear();
  // What follows the last section belongs to none.
  state.section_starts.emplace_back(head.size() + body.size(), std::string());
  if (facts.contents_at == sections.size()) {
    body += build_toc_page(run, sections, print);
    // This end lies past every section's start, so part_cuts never cuts for it.
    state.contents_ends.push_back(head.size() + body.size());
  }
  body += take_endnotes_page(run, print);
  end_markup(run.markup);

  return head + body;
}

}  // namespace tavlen::typeset
