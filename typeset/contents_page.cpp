/*
 * Prints the contents page and the hidden headings that its subheading entries point at. The tree
 * of sections and headings is walked parent first into Typst code, where an entry with a page
 * number looks up its own label and turns the place found into a folio, so the engine settles the
 * numbers during layout. The folio function must be defined ahead of the entries in the same
 * context block. Heading labels come from one helper on both sides, so entry and heading agree as
 * long as section id and anchor do.
 */
#include "typeset/contents_page.h"

#include "common/text.h"
#include "document/plain_text.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"
#include "typeset/build_state.h"
#include "typeset/inline_markup.h"
#include "typeset/markup_state.h"
#include "typeset/notes_markup.h"
#include "typeset/section_markup.h"

namespace tavlen::typeset {

namespace {

std::string section_label(const compile::Section& section) { return "sec-" + sanitize_typst_label(section.id); }

std::string heading_label(const std::string& section_id, const std::string& anchor) {
  return "head-" + sanitize_typst_label(section_id) + "-" + sanitize_typst_label(anchor);
}

// What an entry shows: a heading's text, or the section's title after its chapter number.
std::string entry_text(TypstRun& run, const compile::TocNode& node, const style::ProjectStyleConfig& style) {
  if (node.heading) return node.heading->first;
  const compile::Section& section = *node.section;
  std::string number;
  if (style.special_pages.toc.show_chapter_numbers && section.chapter_number) {
    number = format_chapter_number_typst(run, *section.chapter_number, style.chapter_header.number_format);
    // An empty formatted number gets no separator either, so the title does not start with a stray
    // one.
    if (!number.empty()) number += style::kTocNumberSeparator;
  }
  return number + section.title;
}

}  // namespace

void render_toc_entries(TypstRun& run, const std::vector<compile::TocNode>& nodes, const style::ProjectStyleConfig& style,
                        std::string& out, unsigned depth) {
  const auto& toc = style.special_pages.toc;
  // The minimal style prints no page numbers, whatever show_page_numbers says.
  const bool page_numbers = toc.style != style::TocStyle::minimal && toc.show_page_numbers;
  const std::string weight = toc.body_style.bold ? "bold" : "regular";
  // Each level moves in by 0.22in: depth 2 gives "0.44".
  const std::string indent = tavlen::fixed_f32(static_cast<float>(depth) * 0.22f, 2);
  // Without dots the leader is an empty box of width 1fr, which still takes up the free space and
  // pushes the page number to the right edge.
  const std::string leader = toc.style == style::TocStyle::with_dots ? "box(width: 1fr)[#repeat[.]]" : "box(width: 1fr)[]";
  for (const compile::TocNode& node : nodes) {
    const std::string label =
        node.heading ? heading_label(node.section->id, node.heading->second) : section_label(*node.section);
    const std::string text = typeset::typst_escape_content(entry_text(run, node, style));
    if (page_numbers) {
      // When the book is typeset in parts, a label may lie outside this document, so _toc-ext is
      // asked after the query. A label found in neither place prints a gray "--" instead of
      // failing on an empty result.
      const std::string elsewhere =
          run.markup.typeset_in_parts ? " else if \"" + label + "\" in _toc-ext { text()[#_toc-ext.at(\"" + label + "\")] }" : "";
      out += "{\n  let hits = query(<" + label +
             ">)\n  let pg = if hits.len() > 0 { text()[#_toc-folio(hits.first().location())] }" + elsewhere +
             " else { text(fill: gray)[#\"--\"] }\n  box(width: 100%)[#h(" +
             indent + "in)#text(weight: \"" + weight + "\")[" + text + "]#" + leader + " #pg]\n}\n";
    } else {
      out += "box(width: 100%)[#h(" + indent + "in)#text(weight: \"" + weight + "\")[" + text + "]]\n";
    }
    out += "v(0.6em, weak: true)\n";
    render_toc_entries(run, node.children, style, out, depth + 1);
  }
}

// Starts are keyed by physical page number, as a string because Typst dictionary keys are strings.
// The query returns them in document order, so the first on a page is the one kept; an item on a
// page without a start uses its own place.
std::string toc_folio_function(const style::ProjectStyleConfig& style) {
  // Roman in the front matter when numbering restarts at chapter one: the pattern in force there.
  const std::string folio = style.print_specs.restart_numbering_at_chapter_one
                                ? "numbering(_numbering-style.at(at), ..counter(page).at(at))"
                                : "str(counter(page).at(at).first())";
  // An item on a chapter's opening page takes its number where the chapter starts, the first
  // start on that page; the starts are gathered by page once, not searched for every item.
  return "let _toc-starts = (:)\nfor m in query(<_chapter-start>) {\n"
         "  let p = str(m.location().page())\n  if p not in _toc-starts { _toc-starts.insert(p, m.location()) }\n}\n"
         "let _toc-folio(loc) = {\n  let at = _toc-starts.at(str(loc.page()), default: loc)\n  " +
         folio + "\n}\n";
}

std::string build_toc_page(TypstRun& run, const std::vector<compile::Section>& sections, const style::ProjectStyleConfig& style) {
  const auto& toc = style.special_pages.toc;
  std::string font;
  if (toc.title_style.font_family == "body") {
    font = "font: \"" + typeset::typst_string_literal(style::effective_header_typst_name(style)) + "\", ";
  }
  const std::string title_markup = "#text(" + font + "size: " +
                                   tavlen::fixed_f32(1.4f * toc.title_style.font_size_multiplier, 2) + "em)[" +
                                   typeset::typst_escape_content(toc.title_text) + "]";
  const std::string title = apply_element_style_gap(run, toc.title_style, style, title_markup, false);

  const auto [headings, deepest] = compile::toc_heading_args(style);
  const auto tree = compile::build_toc_tree(sections, style, compile::toc_page_eligible, headings, deepest, run.bodies);
  std::string entries;
  render_toc_entries(run, tree, style, entries, 0);

  // Queries and counter lookups need a context, and the entries are code rather than markup, so
  // the function and the entries share one #context block.
  const std::string body_markup = "#context {\n" + toc_folio_function(style) + entries + "}\n";
  const std::string body = apply_element_style_gap(run, toc.body_style, style, body_markup, false);

  // The opening text is already 24 characters wide; 51 rules bring it to 75.
  std::string banner = "\n// \u2500\u2500 Table of Contents ";
  for (int used = 24; used < 75; ++used) banner += "\u2500";
  return banner + "\n#page(header: none)[\n" + title + "\n#v(1.5em)\n" + body +
         std::string(kSectionEndMarks) + "\n]\n";
}

std::string heading_outline_entry(TypstRun& run, std::uint8_t level, const document::TiptapNode& node) {
  // The exchange clears the anchor, so it labels one heading only; another call before a new
  // anchor is set returns nothing.
  auto anchor = std::exchange(run.markup.next_heading_anchor, std::nullopt);
  if (!anchor) return {};
  std::string text;
  document::collect_text(node, text);
  // The show rule hides the heading but leaves it in the document for the query to find, and the
  // outer brackets keep the rule off later headings. The label takes its id from
  // run.build.section_id, which must still be the section this heading belongs to.
  return "#[\n  #show heading: none\n  #heading(level: " + std::to_string(level) + ", outlined: true)[#text(\"" +
         typeset::typst_string_literal(tavlen::trim_white_space(text)) + "\")] <" +
         heading_label(run.build.section_id, *anchor) + ">\n]\n";
}

}  // namespace tavlen::typeset
