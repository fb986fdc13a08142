/*
 * Turns one section of the book into Typst markup. build_section_content_impl picks a renderer by
 * the section's kind, with body_section taking whatever matches no special kind, and
 * build_section_content then puts a link anchor into the finished text when link_map has a label
 * for the section's id. The renderers return strings and share the state in TypstRun, such as
 * parsed bodies, text direction and markup state. place_anchor finds its spot by searching that
 * text for "#pagebreak(" and "#page(", so a renderer that spells these calls differently moves the
 * anchor.
 */
#include "typeset/section_markup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bookparts/rtl.h"
#include "bookparts/special_page.h"
#include "common/number_text.h"
#include "common/text.h"
#include "compile/section_text.h"
#include "document/tiptap.h"
#include "style/chapter_header.h"
#include "style/colour_helpers.h"
#include "style/json_numbers.h"
#include "style/print_specs.h"
#include "typeset/back_matter.h"
#include "typeset/block_markup.h"
#include "typeset/citation_markup.h"
#include "typeset/contents_page.h"
#include "typeset/cover_openers.h"
#include "typeset/engine_world.h"
#include "typeset/full_page_pictures.h"
#include "typeset/index_page.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"
#include "typeset/page_rules.h"
#include "typeset/section_pictures.h"
#include "typeset/typst_direction.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

namespace {

using compile::Section;
using compile::SectionRole;

// The line feed belongs to the constant: title_page takes it off with pop_back where the marker
// shares a line with the page's closing bracket, so dropping it here would cut into the marker
// itself.
const std::string kSectionEnd = std::string(kSectionEndMarks) + "\n";

// Escapes without adding quotes; callers write the quotes around the result themselves.
std::string str(std::string_view text) { return typeset::typst_string_literal(text); }

// Any value other than "left" or "right", the empty one included, becomes "center", so the markup
// gets one of three known words.
std::string align_word(const style::ProjectStyleConfig& style) {
  const std::string& a = style.chapter_header.title_align;
  return a == "left" || a == "right" ? a : "center";
}

// The last case breaks to the final return, which also serves a value outside the enumeration.
// Without a default label, compilers can warn when a new enumerator has no case.
std::string above_word(style::ChapterAbove above) {
  switch (above) {
    case style::ChapterAbove::nothing: return "nothing";
    case style::ChapterAbove::chapter_label: return "chapter_label";
    case style::ChapterAbove::ornamental_rule: return "ornamental_rule";
    case style::ChapterAbove::decorative_numeral: break;
  }
  return "decorative_numeral";
}

const char* flag(bool value) { return value ? "true" : "false"; }

// A stored picture of the section as a file the engine may read.
std::optional<std::string> resolve_picture(TypstRun& run, const std::optional<std::string>& reference,
                                           const std::optional<std::string>& folder) {
  // Leaves the owner at its default, the section, so a warning names the section being written;
  // the ornament in chapter_opener passes PictureOwner::book instead.
  return resolve_page_picture(run, reference, folder);
}

// Looks for a chapter after the last front matter section, so a chapter standing between front
// matter pieces is passed over. With front matter, chapter, front matter, chapter, the result is
// index 3. When no chapter follows the front matter, the second loop takes the first chapter
// anywhere, and a list without chapters gives none.
std::optional<std::size_t> first_body_chapter(const std::vector<Section>& sections) {
  std::size_t search_from = 0;
  for (std::size_t i = sections.size(); i-- > 0;) {
    if (sections[i].role == SectionRole::front_matter) {
      search_from = i + 1;
      break;
    }
  }
  for (std::size_t i = search_from; i < sections.size(); ++i) {
    if (sections[i].opens_chapter) return i;
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].opens_chapter) return i;
  }
  return std::nullopt;
}

// Compares ids, not addresses, so the section may be a copy of the list's entry.
bool is_first_body_chapter(const Section& section, const std::vector<Section>& sections) {
  auto index = first_body_chapter(sections);
  return index && sections[*index].id == section.id;
}

// Writes the chapter header call in two halves, head and tail, so that the picture arguments can
// go between them. The head ends with a comma and the tail does not; each return adds what its
// form still needs.
std::string chapter_opener(TypstRun& run, const SectionMarkupInput& in) {
  const Section& section = in.section;
  const auto& ch = in.style.chapter_header;
  std::string number = section.chapter_number ? format_chapter_number_typst(run, *section.chapter_number, ch.number_format) : "";
  // A sink of 25 percent is passed as the fraction 0.250.
  std::string sink = tavlen::fixed_f32(static_cast<float>(ch.sink_pct) / 100.0f, 3);
  std::string ornament_img;
  if (auto found = resolve_page_picture(run, ch.ornament_image, in.pictures_folder, PictureOwner::book)) {
    ornament_img = typst_escape_path(*found);
  }
  // False for the first chapter when a part divider stands in front of it, because the divider has
  // then restarted the numbering; a second restart would set the chapter's page back to 1.
  bool restart = opens_body_numbering(section.id, in.all_sections) && in.style.print_specs.restart_numbering_at_chapter_one;
  std::string head = "\n" + std::string(kChapterHeaderCall) + "num-str: \"" + str(number) + "\", title: \"" + str(section.title) +
                     "\", sink: " + sink + ", align-dir: \"" + align_word(in.style) + "\", ";
  std::string tail = "ornament: \"" + str(ch.ornament) + "\", ornament-img: \"" + ornament_img + "\", above: \"" +
                     above_word(ch.above) + "\", num-above-title: " + flag(ch.number_above_title) +
                     ", chapter-label: \"" + str(ch.chapter_label) + "\", restart-numbering: " + flag(restart);
  auto picture = resolve_picture(run, section.title_image_path, in.pictures_folder);
  if (!picture) return head + tail + ")\n";
  const std::string& position = ch.chapter_image_position;
  // This layout has an opener of its own, so the head and tail built above are not used and the
  // restart flag has to be handed over separately.
  if (position == "Background Cover") {
    return background_cover_opener(run, {section.title, number, align_word(in.style), *picture, restart}, in.style);
  }
  // A position that is neither of the two named ones, including an empty one, puts the picture
  // above the title.
  std::string pos = position == "Below Title" ? "below" : position == "Side-by-Side" ? "side" : "above";
  return head + "img-path: \"" + typst_escape_path(*picture) + "\", img-width: " + std::to_string(in.style.doc_image_size) +
         ", img-pos: \"" + pos + "\", " + tail + ", title-hidden: " + flag(ch.hide_title_with_image) + ")\n";
}

std::string body_section(TypstRun& run, const SectionMarkupInput& in) {
  const Section& section = in.section;
  std::string out;
  if (!in.first) {
    // The first body chapter starts on an odd page even when the style does not ask for it, and
    // also when a part divider precedes it. The break to an odd page may leave a blank page before
    // it; other sections take a plain break.
    if (section.opens_chapter &&
        (in.style.print_specs.force_odd_chapter_start || is_first_body_chapter(section, in.all_sections))) {
      out += "#pagebreak(to: \"odd\")\n";
    } else {
      out += "\n#pagebreak()\n";
    }
  }
  if (section.opens_chapter) out += chapter_opener(run, in);
  const document::TiptapDoc& doc = run.bodies.of(section.content);
  // The opening paragraph is treated as a first paragraph after a chapter opener, and also in an
  // opening scene, which may have no opener.
  bool first_para = section.opens_chapter || section.role == SectionRole::opening_scene;
  bool nested = section.role == SectionRole::front_matter || section.role == SectionRole::back_matter;
  out += doc_to_typst(run, doc.content, in.style, first_para, nested, in.pictures_folder, in.scenes_on_new_page);
  return out + "\n" + kSectionEnd;
}

// A foreword or preface: flows like a chapter, after a page break unless it opens the book.
std::string foreword_section(TypstRun& run, const SectionMarkupInput& in) {
  const auto& foreword = in.style.special_pages.foreword;
  std::string rule;
  for (int i = 0; i < 63; ++i) rule += "\u2500";
  std::string title = typeset::typst_string_literal(in.section.title);
  std::string out = "\n// \u2500\u2500 " + title + " " + rule + "\n";
  if (!in.first) {
    out += in.style.print_specs.force_odd_chapter_start ? "#pagebreak(to: \"odd\")\n" : "\n#pagebreak()\n";
  }
  std::string align = title_alignment_word(run, foreword.title_style);
  // Same fraction as in chapter_opener, so forewords and chapters with one style start at the same
  // height.
  const std::string sink = fixed_f64(static_cast<double>(in.style.chapter_header.sink_pct) / 100.0, 3);
  std::string header = std::string(kChapterHeaderCall) + "num-str: \"\", title: \"" + title + "\", sink: " + sink + ", align-dir: \"" +
                       align + "\", outlined: " + (foreword.include_in_toc ? "true" : "false") +
                       chapter_header_title_args(foreword.title_style, in.style) + ")\n";
  // The wrapper goes round the finished call, so it covers the title alone and neither the byline
  // nor the body added later.
  if (foreword.title_style.small_caps) header = "#smallcaps[\n" + header + "\n]";
  out += header;
  if (foreword.show_author_line) {
    // The foreword's own byline wins and the book's author fills in for an empty one; when both
    // are empty no line is written.
    const std::string& name = foreword.byline_name.empty() ? in.author : foreword.byline_name;
    if (!name.empty()) {
      out += "#align(" + align + ")[#text(size: 0.9em, style: \"italic\")[by #text(\"" +
             typeset::typst_string_literal(name) + "\")]]\n#v(1em)\n";
    }
  }
  const document::TiptapDoc& doc = run.bodies.of(in.section.content);
  std::string body = doc_to_typst(run, doc.content, in.style, true, false, in.pictures_folder, false);
  out += apply_element_style_gap(run, foreword.body_style, in.style, body, false);
  return out + kSectionEnd;
}

// Four decimals keep small bleeds exact: 0.125 becomes "0.1250in".
std::string inches(float value) { return fixed_f32(value, 4) + "in"; }

// The title page: the section's title picture when it has one (filling the page to the bleed,
// inside the trim box, or inside the margins), else the title, subtitle and author set in type.
// A section that belongs to a book of its own shows that book's title.
std::string title_page(TypstRun& run, const SectionMarkupInput& in) {
  const Section& section = in.section;
  const auto& page = in.style.special_pages.title_page;
  std::string rule;
  for (int i = 0; i < 41; ++i) rule += "\u2500";
  std::string out = "\n// \u2500\u2500 Title Page (user-authored) " + rule + "\n";
  // A section whose title equals its scope is taken as the start of that book, so the running book
  // title changes here. The update comes before the page call and is in force when the page is
  // set.
  if (section.book_scope && *section.book_scope == section.title) {
    out += "#_book-title.update([" + typeset::typst_escape_content(section.title) + "])\n";
  }
  if (auto picture = resolve_picture(run, section.title_image_path, in.pictures_folder)) {
    std::string path = typst_escape_path(*picture);
    style::PageTrim trim = style::page_trim(in.style.print_specs.page_size);
    float bleed = in.style.print_specs.bleed_size_in;
    std::string end_inline = " " + std::string(kSectionEnd);
    end_inline.pop_back();  // the marker inside the page, without its line feed
    // "fit" keeps the picture whole inside the trim box. The page is the trim size plus bleed, so
    // the box moves down by the bleed on both sides of a spread, and right by it on left pages,
    // whose bleed lies on the left, outer edge. The side depends on the final page number, hence
    // the context block.
    if (page.image_fit == "fit") {
      std::string w = inches(trim.width_in), h = inches(trim.height_in), b = inches(bleed);
      return out + "#page(margin: 0in, header: none, footer: none, background: none)[#context { let _dx = if " +
             typst_left_page(run.direction, "here().page()") + " { " + b + " } else { 0in }; place(top + left, dx: _dx, dy: " +
             b + ", box(width: " + w + ", height: " + h + ", align(center + horizon, image(\"" + path + "\", width: " + w +
             ", height: " + h + ", fit: \"contain\")))) }" + end_inline + "]\n";
    }
    if (page.image_fit == "margins") {
      return out + "#page(header: none, footer: none, background: none)[#align(center + horizon, image(\"" + path +
             "\", width: 100%, height: 100%, fit: \"contain\"))" + end_inline + "]\n";
    }
    // Any other fit value fills the page. The width gains one bleed, since the spine edge has
    // none, and the height gains two, for head and foot: 6 x 9 in with 0.125 in bleed gives 6.1250
    // x 9.2500 in.
    return out + "#page(margin: 0in, header: none, footer: none, background: none)[#image(\"" + path +
           "\", width: " + inches(trim.width_in + bleed) + ", height: " + inches(trim.height_in + 2 * bleed) +
           ", fit: \"cover\")" + end_inline + "]\n";
  }
  // A scoped section takes its title from the scope and drops the subtitle, which belongs to the
  // whole volume; the author line stays.
  const std::string& title = section.book_scope ? *section.book_scope : in.title;
  const std::string subtitle = section.book_scope ? std::string() : in.subtitle;
  std::string title_block =
      apply_element_style_gap(run, page.title_style, in.style, "#text(\"" + typeset::typst_string_literal(title) + "\")\n", false);
  std::string details;
  if (!tavlen::is_blank(subtitle)) details += "#text(\"" + typeset::typst_string_literal(subtitle) + "\")\n\n";
  if (!tavlen::is_blank(in.author)) details += "#text(\"" + typeset::typst_string_literal(in.author) + "\")\n";
  // The free height is shared out by fr units. With details it splits 1:2:1 above the title,
  // between the blocks and below; without them the middle share is missing and the title sits at
  // half height.
  out += "#page(header: none, footer: none)[\n#v(1fr)\n#align(center)[\n" + title_block + "\n]\n";
  if (!details.empty()) {
    out += "#v(2fr)\n#align(center)[\n" + apply_element_style_gap(run, page.body_style, in.style, details, false) + "\n]\n";
  }
  return out + "#v(1fr)\n" + kSectionEnd + "]\n";
}

// The notice a copyright preset sets above the page's own text.
std::string copyright_notice(const SectionMarkupInput& in) {
  std::string out;
  for (const std::string& line :
       bookparts::special_page::copyright_notice(in.style.special_pages.copyright, in.year, in.author)) {
    out += "#text(\"" + typst_string_literal(line) + "\")\n\n";
  }
  return out;
}

// The copyright page: the preset's notice and the page's own text (publisher and ISBN filled in),
// at the page's own size, at the top, middle or foot of a page of its own.
std::string copyright_page(TypstRun& run, const SectionMarkupInput& in) {
  const auto& copyright = in.style.special_pages.copyright;
  std::string rule;
  for (int i = 0; i < 36; ++i) rule += "\u2500";
  std::string out = "\n// \u2500\u2500 Copyright Page (user-authored) " + rule + "\n";
  std::string content = bookparts::special_page::fill_copyright_placeholders(in.section.content,
                                                                              in.style.book_metadata);
  // The filled text differs from the section's stored content, so it is parsed here and not
  // fetched through run.bodies as in the other renderers.
  document::TiptapDoc doc = document::TiptapDoc::parse(content);
  std::string body;
  {
    // The braces end the guard's life as soon as the body is written, so the styling and page
    // markup that follow are outside it.
    DepthGuard guard(run.markup.suppress_indent_depth);
    body = doc_to_typst(run, doc.content, in.style, false, true, in.pictures_folder, false);
  }
  style::ElementStyle look = copyright.body_style;
  look.font_size_multiplier = 1.0f;  // the page's own size applies
  std::string text = apply_element_style_gap(run, look, in.style, copyright_notice(in) + body, true);
  auto position = copyright.position;
  out += "#page(header: none, footer: none)[\n";
  // The smaller share goes to the side the text should be near. At the top the split is 0.1 to 1,
  // so about 9 percent of the free height lies above the text; the middle position uses equal
  // shares.
  out += position == style::CopyrightPosition::top ? "#v(0.1fr)\n" : "#v(1fr)\n";
  out += "#text(size: " + tavlen::plain_f32(copyright.font_size_pt) + "pt)[\n" + text + "]\n";
  out += position == style::CopyrightPosition::bottom ? "#v(0.1fr)\n" : "#v(1fr)\n";
  return out + kSectionEnd + "]\n";
}

// A dedication or an epigraph: a page of its own without running header or footer, the text set
// without indents at the page's chosen height (the epigraph centred in a narrower block).
std::string centred_page(TypstRun& run, const SectionMarkupInput& in, bool epigraph) {
  const auto& pages = in.style.special_pages;
  std::string rule;
  for (int i = 0; i < 58; ++i) rule += "\u2500";
  std::string out = std::string("\n// \u2500\u2500 ") + (epigraph ? "Epigraph" : "Dedication") + " Page " + rule + "\n";
  const document::TiptapDoc& doc = run.bodies.of(in.section.content);
  std::string body;
  {
    DepthGuard guard(run.markup.suppress_indent_depth);
    body = doc_to_typst(run, doc.content, in.style, false, true, in.pictures_folder, false);
  }
  const style::ElementStyle& look = epigraph ? pages.epigraph.body_style : pages.dedication.body_style;
  std::string text = apply_element_style_gap(run, look, in.style, body, true);
  out += "#page(header: none, footer: none)[\n";
  if (epigraph) {
    // The width never falls below 10 percent, so a setting of 0 cannot squeeze the quote into a
    // block without width: 5 gives 10, 60 stays 60.
    float width = std::max(pages.epigraph.quote_width_pct / 100.0f, 0.1f) * 100.0f;
    auto b = text.find_first_not_of(" \t\r\n");
    // Surrounding white space is cut so the quote sits directly inside the block. Blank text
    // becomes empty, which the npos check needs, as substr would throw on that position.
    std::string quote = b == std::string::npos ? "" : text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
    if (pages.epigraph.show_rule_above_attribution) {
      const std::string rule_above = "#line(length: 3cm, stroke: 0.4pt)\n    #v(0.3em)\n    ";
      // The rule goes before the first attribution block; a quote without one gets the rule at its
      // end.
      auto at = quote.find("#attribution-block[");
      if (at != std::string::npos) quote.insert(at, rule_above);
      else quote += "\n    " + rule_above;
    }
    out += "#v(1fr)\n#align(center)[\n  #block(width: " + tavlen::plain_f32(width) + "%)[\n    " + quote +
           "\n  ]\n]\n#v(1fr)\n";
  } else {
    auto position = pages.dedication.vertical_position;
    // With the upper third, 0.35 of 1.35 shares, about 26 percent of the free height, lies above
    // the text; the lower third mirrors this, and the middle uses equal shares.
    out += position == style::VerticalPosition::upper_third ? "#v(0.35fr)\n" : "#v(1fr)\n";
    out += text;
    out += position == style::VerticalPosition::lower_third ? "#v(0.35fr)\n" : "#v(1fr)\n";
  }
  return out + kSectionEnd + "]\n";
}

// Writes the divider as a page call with its own body, over the part's picture when that resolves
// and on a plain page otherwise.
std::string part_divider(TypstRun& run, const SectionMarkupInput& in) {
  const Section& section = in.section;
  const auto& part = in.style.special_pages.part;
  bool on = opens_body_numbering(section.id, in.all_sections);
  std::string out;
  // Only the divider that opens the body numbering is pushed to an odd page; for the others the
  // page call itself starts a new page. The weak break adds nothing when the current page is still
  // empty.
  if (on && !in.first && !run.markup.section_preview) out += "#pagebreak(weak: true, to: \"odd\")\n";
  out += "\n// \u2500\u2500 Part Divider ";
  for (int i = 0; i < 55; ++i) out += "\u2500";
  out += "\n";
  // This text goes inside the page's brackets, so the counter is set on the divider page and not
  // on the one before it.
  std::string restart = on && in.style.print_specs.restart_numbering_at_chapter_one ? restart_numbering_typst(run) : "";
  if (section.book_scope && *section.book_scope == section.title) {
    out += "#_book-title.update([" + typeset::typst_escape_content(section.title) + "])\n";
  }
  if (auto picture = resolve_picture(run, section.title_image_path, in.pictures_folder)) {
    // When the picture carries its own title, the chapter start mark alone takes the place of the
    // title block.
    std::string title = part.title_over_image
                            ? part_title_typst(section.title, in.style, style::hex_or_white(part.text_color))
                            : std::string(kChapterStartMark) + "\n";
    out += "#page(header: none, footer: none, background: [#image(\"" + typst_escape_path(*picture) +
           "\", width: 100%, height: 100%, fit: \"cover\")" + part_tint_typst(in.style) + "])[\n" + restart + title +
           kSectionEnd + "]\n";
  } else {
    out += "#page(header: none, footer: none)[\n" + restart + part_title_typst(section.title, in.style, std::nullopt) +
           kSectionEnd + "]\n";
  }
  return out;
}

}  // namespace

// Alignments other than left and right count as centred.
std::string title_alignment_word(TypstRun& run, const style::ElementStyle& title) {
  switch (title.alignment) {
    case style::ElemAlignment::left: return run.direction.active ? "start" : "left";
    case style::ElemAlignment::right: return run.direction.active ? "end" : "right";
    default: return "center";
  }
}

// The result starts with a comma, so it must follow another argument of the call. A multiplier of
// 1.5 gives a title size of 30.0pt.
std::string chapter_header_title_args(const style::ElementStyle& element, const style::ProjectStyleConfig& style) {
  std::string out;
  const std::string& family = element.font_family;
  if (family != "body") {
    out += ", title-font: \"" + typeset::typst_string_literal(element_typst_family(family, element.custom_font, style)) + "\"";
  }
  out += ", title-size: " + fixed_f32(element.font_size_multiplier * 20.0f, 1) + "pt";
  out += std::string(", title-weight: \"") + (element.bold ? "bold" : "regular") + "\"";
  out += std::string(", title-style: \"") + (element.italic ? "italic" : "normal") + "\"";
  return out;
}

// Kinds are matched by exact spelling, and an unknown or empty one falls through to body_section,
// where role and opens_chapter decide the layout. A new special kind therefore needs its own test
// above that last line.
std::string build_section_content_impl(TypstRun& run, const SectionMarkupInput& input) {
  const std::string& kind = input.section.kind;
  if (kind == "part") return part_divider(run, input);
  if (kind == "dedication" || kind == "epigraph") return centred_page(run, input, kind == "epigraph");
  if (kind == "foreword" || kind == "preface") return foreword_section(run, input);
  if (kind == "copyright") return copyright_page(run, input);
  if (kind == "title_page") return title_page(run, input);
  if (kind == "about_author" || kind == "also_by" || kind == "glossary" || kind == "teaser" ||
      kind == "book_club" || kind == "acknowledgments") {
    return back_matter_page(run, input);
  }
  if (kind == "full_page_image") return full_page_picture(run, input.section, input.style, input.pictures_folder);
  if (kind == "toc") {
    const auto& scope = input.section.book_scope;
    // A contents page with a scope is built from the sections toc_scope returns for that book; one
    // without a scope gets the full list.
    return build_toc_page(run, scope ? compile::toc_scope(input.all_sections, *scope) : input.all_sections, input.style);
  }
  if (kind == "index") return index_section_typst(run, input);
  if (kind == "references") return references_section_typst(run, input.style);
  return body_section(run, input);
}

// For "// note\n#page(footer: none)[Text" the result is the offset of "Text". A line with anything
// else before the call gives none, because the page then is not the first thing the section sets.
std::optional<std::size_t> page_body_start(std::string_view text) {
  auto page = text.find("#page(");
  if (page == std::string_view::npos) return std::nullopt;
  std::size_t line_start = 0;
  while (line_start < page) {
    auto line_end = text.find('\n', line_start);
    // The last line is cut off at the call, so text in front of "#page(" on the same line is
    // tested too.
    if (line_end == std::string_view::npos || line_end >= page) line_end = page;
    std::string_view line = text.substr(line_start, line_end - line_start);
    auto b = line.find_first_not_of(" \t\r");
    if (b != std::string_view::npos && line.substr(b, 2) != "//") return std::nullopt;
    line_start = line_end + 1;
  }
  auto body = text.find(")[", page);
  if (body == std::string_view::npos) return std::nullopt;
  return body + 2;
}

// The anchor must land on the section's own first page. Put before a page break or a page call, it
// would sit on the preceding page and links would lead there.
std::string place_anchor(const std::string& text, const std::string& label) {
  std::string anchor = "#metadata(\"doc-anchor\") <" + label + ">\n";
  // Searches from the offset and adds it back to the result, since page_body_start counts from the
  // start of the part it is given.
  auto at_page_body = [&](std::size_t offset) -> std::optional<std::string> {
    auto body = page_body_start(std::string_view(text).substr(offset));
    if (!body) return std::nullopt;
    return text.substr(0, offset + *body) + "\n" + anchor + text.substr(offset + *body);
  };
  auto pagebreak = text.find("#pagebreak(");
  if (pagebreak == std::string::npos) {
    if (auto placed = at_page_body(0)) return *placed;
    return anchor + text;
  }
  auto close = text.find(')', pagebreak);
  if (close == std::string::npos) return anchor + text;
  // Steps past the bracket and one line feed: in "\n#pagebreak()\nText" the bracket is at 12, so
  // end becomes 13, then 14, and the anchor goes directly before "Text".
  std::size_t end = close + 1;
  if (end < text.size() && text[end] == '\n') ++end;
  if (auto placed = at_page_body(end)) return *placed;
  return text.substr(0, end) + anchor + text.substr(end);
}

// A section whose id has no entry in link_map is returned unchanged.
std::string build_section_content(TypstRun& run, const SectionMarkupInput& input) {
  std::string text = build_section_content_impl(run, input);
  const auto& map = run.markup.link_map;
  auto found = map.find(input.section.id);
  if (found == map.end()) return text;
  return place_anchor(text, found->second);
}

// At most one place opens the numbering: for front matter, part, chapter, chapter it is the part,
// so the call is true for the part's id and false for both chapters.
bool opens_body_numbering(const std::string& id, const std::vector<Section>& sections) {
  auto candidate = first_body_chapter(sections);
  if (!candidate) return false;
  // The loop needs no bounds check, because the candidate is itself in the list and its id ends
  // the search.
  std::size_t i = 0;
  while (sections[i].id != sections[*candidate].id) ++i;
  std::size_t a = 0;
  // Moves the start past the last front matter section before the chapter, so a part divider
  // placed among the front matter is not chosen.
  for (std::size_t k = 0; k < i; ++k) {
    if (sections[k].role == SectionRole::front_matter) a = k + 1;
  }
  for (std::size_t k = a; k < i; ++k) {
    if (sections[k].kind == "part") return sections[k].id == id;
  }
  return sections[i].id == id;
}

// Page count and digit style change together, so the body's folios do not keep the style used
// before it.
std::string restart_numbering_typst(TypstRun& run) {
  return "#counter(page).update(1)\n#_numbering-style.update(\"" + std::string(typst_digit_style(run.direction)) +
         "\")\n";
}

// The book's direction affects the digits of the arabic form alone; words and roman numerals come
// out the same in either direction. The hidden format gives an empty string, as does a section
// without a number in chapter_opener.
std::string format_chapter_number_typst(TypstRun& run, std::uint32_t n, style::ChapterNumberFormat format) {
  using style::ChapterNumberFormat;
  switch (format) {
    case ChapterNumberFormat::hidden: return {};
    case ChapterNumberFormat::arabic: return bookparts::rtl::digits(run.direction, std::to_string(n));
    case ChapterNumberFormat::spelled_out: return style::spell_number(n);
    case ChapterNumberFormat::uppercase: return style::upper_words(style::spell_number(n));
    case ChapterNumberFormat::roman: return style::roman_numeral(n);
  }
  return {};
}

std::string part_title_typst(const std::string& title, const style::ProjectStyleConfig& style,
                             const std::optional<std::string>& fill) {
  const auto& part = style.special_pages.part;
  std::string size;
  // The check comes before the clamp because a NaN passes through std::clamp unchanged and would
  // be printed as a size. A scale of 5 is held to 3, which with a 20 pt header gives 60.0pt; a
  // scale within 0.001 of 1 adds no argument and leaves the header its default size.
  if (std::isfinite(part.title_scale)) {
    float scale = std::clamp(part.title_scale, 0.5f, 3.0f);
    if (std::fabs(scale - 1.0f) > 0.001f) size = ", title-size: " + tavlen::fixed_f32(scale * style.header_font_size, 1) + "pt";
  }
  std::string fill_arg = fill ? ", title-fill: rgb(\"" + *fill + "\")" : "";
  // The sink counts for the top position alone; centre and bottom are placed by the flexible space
  // added below, and a sink on top of that would push the title lower.
  float sink = part.title_position == style::PartTitlePosition::top ? static_cast<float>(style.chapter_header.sink_pct) / 100.0f : 0.0f;
  std::string header = std::string(kChapterHeaderCall) + "num-str: \"\", title: \"" + str(title) + "\", sink: " + tavlen::fixed_f32(sink, 3) +
                       ", align-dir: \"" + align_word(style) + "\"" + size + fill_arg + ")\n";
  switch (part.title_position) {
    // Equal space on both sides centres the title, while space above alone presses it to the foot
    // of the page. This works because the caller puts the block inside a page of its own.
    case style::PartTitlePosition::center: return "#v(1fr)\n" + header + "#v(1fr)\n";
    case style::PartTitlePosition::bottom: return "#v(1fr)\n" + header;
    case style::PartTitlePosition::top: break;
  }
  return header;
}

std::string part_tint_typst(const style::ProjectStyleConfig& style) {
  return picture_tint_typst(style.colors.bg, style.special_pages.part.image_opacity, " ");
}

}  // namespace tavlen::typeset
