// The Typst preamble: fixed lines with the style's values filled in.
#include "typeset/typst_preamble.h"

#include <algorithm>

#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "typeset/typst_elements.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

using namespace style;

namespace {

// Appends whole lines.
class Lines {
 public:
  explicit Lines(std::string& out) : out_(out) {}
  Lines& operator()(std::string_view line) {
    out_ += line;
    out_ += '\n';
    return *this;
  }

 private:
  std::string& out_;
};

std::string rule(int dashes) {
  std::string out;
  for (int i = 0; i < dashes; ++i) out += "\u2500";
  return out;
}

std::string plain(float value) { return plain_f32(value); }
std::string decimals(float value, int n) { return fixed_f32(value, n); }

std::string_view digit_one(NumberDigits digits) {
  switch (digits) {
    case NumberDigits::arabic:
      return "\u0661";
    case NumberDigits::persian:
      return "\u06F1";
    case NumberDigits::western:
    case NumberDigits::automatic:
      break;
  }
  return "1";
}

// The stored colour, or the new style's value of the same field when it cannot be read.
std::string palette(std::string_view colour, std::string_view new_style_colour) {
  return typst_colour(colour, typst_colour(new_style_colour, ""));
}

// The values a page closure shares with the other one.
struct PageValues {
  std::string parity;    // the left-hand page test
  std::string head_size;
};

// The first of `list`'s markers on page p or after it, found by halving. The search is written out
// in the closure rather than called: the engine keeps every call once for every page.
void first_mark_from(Lines& line, std::string_view list, std::string_view index) {
  const std::string l(list), i(index);
  line("    let " + i + " = 0");
  line("    let hi = " + l + ".len()");
  line("    while " + i + " < hi {");
  line("      let mid = calc.quo(" + i + " + hi, 2)");
  line("      if " + l + ".at(mid).location().page() < p { " + i + " = mid + 1 } else { hi = mid }");
  line("    }");
}

// The label of chapter-start or section-end marker number `number`, a Typst expression.
std::string mark_label(std::string_view number) { return "label(\"_page-mark-\" + str(" + std::string(number) + "))"; }

// Lead-in of the page closures. The chapter-start and section-end markers are numbered as the
// markup is read, labelled by their number and counted by a counter, so each closure looks up the
// few it needs: the counter before the closure names the marker to start from, a step or two
// finds the first marker on this page or after it, and those that follow on this page and the
// next are read. Gathering every marker in every closure grew with pages times markers, and
// searching by number alone kept more of the engine's records per page. Nothing the page set-up
// depends on changes as the markers move, so the book around the closures is laid out once. The
// chapter-start test is left out for a folio that chapter openers keep, and then the first page
// carries a folio in the one-section preview.
std::string lead_in(bool skip_chapter_starts) {
  std::string out;
  Lines line(out);
  line("    let pg = counter(page).get().first()");
  line("    let p = here().page()");
  // Moves i by `step` while `test` holds of marker i, which m holds.
  auto step_while = [&](const std::string& test, std::string_view step) {
    line("    while " + test + " {");
    line("      i " + std::string(step));
    line("      m = query(" + mark_label("i") + ")");
    line("    }");
  };
  const std::string on_page = "m.len() > 0 and m.first().location().page() ";
  line("    let i = counter(\"_page-marks\").get().first()");
  line("    let m = query(" + mark_label("i") + ")");
  step_while("i > 0 and " + on_page + ">= p", "-= 1");
  line("    i += 1");
  line("    m = query(" + mark_label("i") + ")");
  step_while(on_page + "< p", "+= 1");
  line("    let starts = false");
  line("    let own-end = false");
  line("    let next-starts = false");
  line("    while m.len() > 0 and m.first().location().page() <= p + 1 {");
  line("      let at = m.first()");
  line("      if at.location().page() == p {");
  line("        if at.value == \"start-page\" { starts = true } else { own-end = true }");
  line("      } else if at.value == \"start-page\" { next-starts = true }");
  line("      i += 1");
  line("      m = query(" + mark_label("i") + ")");
  line("    }");
  line("    let is-blank-filler = next-starts and not own-end");
  if (skip_chapter_starts) {
    line("    if (p > 1 or _isolated-preview.final()) and not is-blank-filler {");
  } else {
    line("    if p > 1 and not starts and not is-blank-filler {");
  }
  return out;
}

std::string header_value(const ProjectStyleConfig& style, const TypstPreambleInput& input, const PageValues& page) {
  const auto& ps = style.print_specs;
  if (!ps.running_headers) return "none";

  std::string settings = "size: " + page.head_size + "pt";
  std::string family;
  if (ps.running_header_custom_font) {
    family = ps.running_header_custom_font->display;
  } else if (ps.running_header_font) {
    family = typst_name(*ps.running_header_font);
  }
  if (!family.empty() || ps.running_header_custom_font) settings += ", font: \"" + typst_string_literal(family) + "\"";
  if (ps.header_italic) settings += ", style: \"italic\"";
  if (ps.header_small_caps) settings += ", tracking: 0.08em";
  auto head = [&](const std::string& text) {
    std::string h = "text(" + settings + ")[" + text + "]";
    // Capitals with tracking stand in for small capitals: the heads read alike in every family.
    return ps.header_small_caps ? "upper(" + h + ")" : h;
  };

  const std::string book_title = "#_book-title.get()";
  std::string verso, recto;
  bool one_text = false;
  switch (ps.running_header_content) {
    case RunningHeaderContent::title_chapter:
      verso = book_title;
      recto = "#_chapter-title.get()";
      break;
    case RunningHeaderContent::both_title:
    case RunningHeaderContent::title_only:
      verso = recto = book_title;
      one_text = true;
      break;
    case RunningHeaderContent::author_title:
      verso = typst_escape_content(input.author);
      recto = book_title;
      break;
    case RunningHeaderContent::custom: {
      std::string_view centre = ps.header_center_text;
      bool blank = std::all_of(centre.begin(), centre.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
      });
      if (!blank) {
        verso = recto = typst_escape_content(centre);
        one_text = true;
      } else {
        verso = typst_escape_content(ps.header_verso_text);
        recto = typst_escape_content(ps.header_recto_text);
      }
      break;
    }
  }

  std::string verso_align = "left", recto_align = "right";
  bool centred = false;
  switch (ps.running_header_align) {
    case RunningHeaderAlign::automatic:
      centred = one_text;
      break;
    case RunningHeaderAlign::center:
      centred = one_text;
      verso_align = recto_align = "center";
      break;
    case RunningHeaderAlign::outside:
      break;
    case RunningHeaderAlign::inside:
      verso_align = "right";
      recto_align = "left";
      break;
  }

  std::string separator;
  if (ps.header_separator) separator = "\n      v(2pt)\n      line(length: 100%, stroke: 0.3pt)";
  std::string body;
  if (centred) {
    body = "      align(center, " + head(verso) + ")" + separator;
  } else {
    body = "      if " + page.parity + " {\n        align(" + verso_align + ", " + head(verso) + ")\n      } else {\n        align(" +
           recto_align + ", " + head(recto) + ")\n      }" + separator;
  }
  return "context {\n" + lead_in(false) + body + "\n    }\n  }";
}

std::string footer_value(const ProjectStyleConfig& style, const TypstPreambleInput& input, const PageValues& page) {
  const auto& ps = style.print_specs;
  if (!ps.page_numbers) return "none";
  std::string folio;
  if (ps.restart_numbering_at_chapter_one) {
    folio = "#numbering(_numbering-style.get(), pg)";
  } else if (input.direction.digits == NumberDigits::arabic || input.direction.digits == NumberDigits::persian) {
    folio = "#numbering(\"" + std::string(digit_one(input.direction.digits)) + "\", pg)";
  } else {
    folio = "#pg";
  }
  auto folio_at = [&](std::string_view align) {
    return "align(" + std::string(align) + ", text(size: " + page.head_size + "pt)[" + folio + "])";
  };
  std::string body;
  switch (ps.page_number_position) {
    case PageNumberPosition::outer:
      body = "      if " + page.parity + " { " + folio_at("left") + " }\n      else { " + folio_at("right") + " }";
      break;
    case PageNumberPosition::inner:
      body = "      if " + page.parity + " { " + folio_at("right") + " }\n      else { " + folio_at("left") + " }";
      break;
    case PageNumberPosition::center:
      body = "      " + folio_at("center");
      break;
  }
  std::string out = "context {\n" + lead_in(ps.chapter_opener_page_numbers);
  if (!ps.backmatter_page_numbers) {
    // Pages inside a start-end pair of folio-off markers, both ends included, stay bare; a last
    // start without its end covers its own page only. With k markers before this page, an odd k
    // means a pair is open here.
    Lines line(out);
    line("    let offs = query(<_folio-off>)");
    first_mark_from(line, "offs", "k");
    line("    let bare = k < offs.len() and (calc.odd(k) or offs.at(k).location().page() == p)");
    body = "      if not bare {\n" + body + "\n      }";
  }
  return out + body + "\n    }\n  }";
}

}  // namespace

std::string to_typst_preamble_impl(const ProjectStyleConfig& style, const TypstPreambleInput& input) {
  const auto& ps = style.print_specs;
  const auto& dir = input.direction;
  const auto& typo = style.chapter_header.typography;
  const ColorConfig new_style;

  const std::string title_q = typst_string_literal(input.title);
  const std::string author_q = typst_string_literal(input.author);
  const std::string one(digit_one(dir.digits));
  const std::string first_style = dir.digits == NumberDigits::arabic || dir.digits == NumberDigits::persian ? one : "i";
  const std::string width = plain(input.page.width_in), height = plain(input.page.height_in);
  const std::string top = plain(input.page.margin_top_in), bottom = plain(input.page.margin_bottom_in);
  const std::string inside = plain(input.page.margin_inside_in), outside = plain(input.page.margin_outside_in);
  const std::string page_colour = palette(style.colors.bg, new_style.bg);
  const std::string text_colour = palette(style.colors.text, new_style.text);
  const std::string heading_colour = palette(style.colors.heading, new_style.heading);
  const std::string body_family = typst_string_literal(effective_body_typst_name(style));
  const std::string heading_family = typst_string_literal(effective_header_typst_name(style));
  const std::string start = dir.rtl_active ? "start" : "left";
  const std::string end = dir.rtl_active ? "end" : "right";
  const std::string& align_text = style.chapter_header.title_align;
  const std::string title_align = align_text == "left" || align_text == "right" ? align_text : "center";
  const std::string h2_align = title_align == "left" ? start : title_align == "right" ? end : title_align;
  const float leading = std::max(style.body_text.line_height - 1.0f, 0.0f);
  float spacing = leading;
  if (style.body_text.para_style == ParaStyle::block) spacing = leading + std::max(style.body_text.spacing_em, 0.6f);
  const std::string h1_size = decimals(style.header_font_size, 1);
  const std::string after_title = decimals(typo.post_header_space_pt, 2);

  std::string lang = "en";
  std::optional<std::string> region;
  if (auto language = typst_language(style.book_metadata.language)) {
    lang = std::move(language->lang);
    region = std::move(language->region);
  }
  std::string lang_lines = "lang: \"" + lang + "\",";
  if (region) lang_lines += "\n        region: \"" + *region + "\",";

  PageValues page{dir.rtl_book ? "calc.odd(pg)" : "calc.even(pg)", plain(ps.header_font_size_pt)};

  std::string out;
  Lines line(out);
  // Part A: metadata, states and the page.
  line("// Generated by Loomstead \u2014 do not edit");
  line("");
  line("        // \u2500\u2500 Document metadata " + rule(56));
  line("        #set document(");
  line("        title: \"" + title_q + "\",");
  line("        author: \"" + author_q + "\",");
  line("        )");
  line("");
  line(ps.widow_orphan_control ? "        #set text(costs: (widow: 100%, orphan: 100%))"
                               : "        #set text(costs: (widow: 0%, orphan: 0%))");
  line("");
  line("        // The chapter title is held in a state defined before the page set-up, so that the");
  line("        // header closure can close over it. The book title is the project's title until a");
  line("        // part marked as a book of its own names itself; then the heads show that book.");
  line("        #let _book-title = state(\"_book-title\", [" + typst_escape_content(input.title) + "])");
  line("        #let _chapter-title = state(\"_chapter-title\", \"\")");
  line("        #let _chapter-start-label = <_chapter-start>");
  line("        #let _section-end-label = <_section-end>");
  line("        // The folio pattern stays at the front-matter pattern until the first chapter resets");
  line("        // it; the footer reads it.");
  line("        #let _numbering-style = state(\"_numbering-style\", \"" + first_style + "\")");
  line("");
  line("        // Which pages start a chapter or end a section is told by markers, a metadata element");
  line("        // each, numbered in the order the markup is read (_page-marks) and labelled by its");
  line("        // number, and counted, so that a page closure can look up the markers near its page.");
  line("        // The preview lays one section out alone and sets this state; only the folio of a");
  line("        // chapter opener reads it.");
  line("        #let _isolated-preview = state(\"_isolated-preview\", false)");
  line("        #let _page-marks = 0");
  line("        #let _mark-chapter-start(number) = [#metadata(\"start-page\")#" + mark_label("number") +
       "#counter(\"_page-marks\").step()]");
  line("        #let _mark-section-end(number) = [#metadata(\"end-page\")#" + mark_label("number") +
       "#counter(\"_page-marks\").step()]");
  line("        // Back matter set without page numbers marks its first and its last page in turn, so");
  line("        // the list reads start, end, start, end, and the footer leaves every page inside a");
  line("        // pair bare. The writer only places these markers when such back matter exists.");
  line("        #let _mark-folio-off = [#metadata(\"folio-off\") <_folio-off>]");
  line("");
  line("        // The side margins as set below (the spine's raised to the print floor, the outside's");
  line("        // carrying any bleed), for art placed out to the page edges on either hand.");
  line("        #let _m-inside = " + inside + "in");
  line("        #let _m-outside = " + outside + "in");
  line("        #set page(");
  line("        width: " + width + "in,");
  line("        height: " + height + "in,");
  line("        margin: (");
  line("            top: " + top + "in,");
  line("            bottom: " + bottom + "in,");
  line("            inside: " + inside + "in,");
  line("            outside: " + outside + "in,");
  line("        ),");
  line("        fill: rgb(\"" + page_colour + "\"),");
  line("        )");
  line("");
  line("        #set page(");
  out += "        header: ";
  out += header_value(style, input, page);
  out += ",\n  footer: ";
  out += footer_value(style, input, page);
  out += ",\n";
  line("        numbering: \"" + one + "\",");
  line("        )");
  line("");

  // Part C: text, paragraphs, headings, captions, the chapter opener, the elements.
  line("        #set text(");
  line("        font: \"" + body_family + "\",");
  line("        size: " + plain(style.body_size_pt) + "pt,");
  line("        " + lang_lines);
  line(std::string("        hyphenate: ") + (style.body_text.hyphenate ? "auto" : "false") + ",");
  line("        fill: rgb(\"" + text_colour + "\"),");
  line("        )");
  line("");
  line("        #set par(");
  line(std::string("        justify: ") + (style.body_text.text_align == "justify" ? "true" : "false") + ",");
  line("        leading: " + decimals(leading, 3) + "em,\n  spacing: " + decimals(spacing, 3) + "em,");
  line("        )");
  line("");
  auto heading_rules = [&] {
    line("        set par(justify: false, linebreaks: \"optimized\")");
    line("        set text(hyphenate: true, costs: (hyphenation: 150000%))");
  };
  line("        #show heading.where(level: 1): it => {");
  line("        // Level-one headings start chapters. Headings never take the body's justification or");
  line("        // hyphenation, except that a word too long for the line may still break: hyphens are");
  line("        // made so costly that the optimised line breaker takes one only when nothing else fits.");
  heading_rules();
  line("        let dir = if \"" + title_align + "\" == \"left\" { " + start + " } else if \"" + title_align +
       "\" == \"right\" { " + end + " } else { center }");
  line("        align(dir, text(font: \"" + heading_family + "\", size: " + h1_size + "pt, fill: rgb(\"" + heading_colour +
       "\"))[#it.body])");
  line("        v(" + after_title + "pt, weak: true)");
  line("        }");
  line("");
  // Levels two and three: spaced in em around the heading, sized from the chapter title's size.
  auto lower_heading = [&](int level, float above, std::string_view align, float scale, float below) {
    line("        #show heading.where(level: " + std::to_string(level) + "): it => {");
    heading_rules();
    line("        v(" + decimals(above, 2) + "em)");
    line("        align(" + std::string(align) + ", text(font: \"" + heading_family + "\", size: " +
         decimals(scale * style.header_font_size, 1) + "pt, fill: rgb(\"" + heading_colour + "\"))[#it.body])");
    line("        v(" + decimals(below, 2) + "em)");
    line("        }");
    line("");
  };
  const auto& scale = style.heading_scale;
  lower_heading(2, scale.h2_space_above_em, h2_align, scale.h2_scale, scale.h2_space_below_em);
  lower_heading(3, scale.h3_space_above_em, start, scale.h3_scale, scale.h3_space_below_em);
  line("        #set figure(numbering: none)");
  line("#show figure.caption: set text(size: " + decimals(style.image.figcaption_size_em, 2) + "em, style: \"italic\")");
  line("");

  // The chapter opener.
  const std::string ornament_source = typo.ornament_source.value_or("");
  const std::string ornament_content =
      ornament_source.empty() ? "#ornament" : "#text(font: \"" + typst_string_literal(ornament_source) + "\")[#ornament]";
  const std::string ornament_size = decimals(typo.ornament_size_em, 2);
  const std::string image_gap = decimals(typo.image_gap_em, 2);
  const std::string ornament_gap = decimals(typo.image_gap_em * typo.ornament_size_em, 3);
  line("        // \u2500\u2500 Reusable chapter-header function " + rule(41));
  line("        #let chapter-header(");
  line("          num-str: \"\", title: \"\", sink: " + plain(static_cast<float>(style.chapter_header.sink_pct) / 100.0f) +
       ", align-dir: \"center\",");
  line("          img-path: \"\", img-width: 50, img-pos: \"above\",");
  line("          ornament: \"\", ornament-img: \"\", above: \"decorative_numeral\",");
  line("          num-above-title: true, chapter-label: \"\", outlined: true,");
  line("          title-font: none, title-size: none, title-weight: none, title-style: none,");
  line("          title-fill: none,");
  line("          restart-numbering: false, title-hidden: false, page-mark: 0,");
  line("        ) = {");
  line("        _chapter-title.update(title)");
  line("        if restart-numbering {");
  line("          counter(page).update(1)");
  line("          _numbering-style.update(\"" + one + "\")");
  line("        }");
  line("        [#metadata(\"chapter-start\") #_chapter-start-label#_mark-chapter-start(page-mark)]");
  line("        let dir = if align-dir == \"left\" { " + start + " } else if align-dir == \"right\" { " + end +
       " } else { center }");
  line("        context v(calc.max(0pt, page.height * sink - page.margin.top))");
  line("");
  line("        // The level-one rule is replaced here so that margins and space are not doubled.");
  line("        // title-font, title-size, title-weight, title-style and title-fill let a caller such");
  line("        // as a special page with its own title style override its own heading; chapters pass");
  line("        // none of them.");
  line("        show heading.where(level: 1): it => {");
  line("          // Titles are ragged and never hyphenated, except a word too long for the line. A line");
  line("          // without a space scores 100000 and one running off the page 1000000; 150000% of the");
  line("          // hyphen cost (202500 a hyphen) lies between, so a hyphen, even two near a word's");
  line("          // ends, beats running off the page and never beats a short line.");
  line("          set par(justify: false, linebreaks: \"optimized\")");
  line("          set text(hyphenate: true, costs: (hyphenation: 150000%))");
  line("          text(");
  line("            font: if title-font != none { title-font } else { \"" + heading_family + "\" },");
  line("            size: if title-size != none { title-size } else { " + h1_size + "pt },");
  line("            weight: if title-weight != none { title-weight } else { \"" +
       std::string(style.chapter_header.title_bold ? "bold" : "regular") + "\" },");
  line("            style: if title-style != none { title-style } else { \"normal\" },");
  line("            // A part title set over its art takes the part's own colour.");
  line("            fill: if title-fill != none { title-fill } else { rgb(\"" + heading_colour + "\") },");
  line("          )[#it.body]");
  line("        }");
  line("");
  line("        // With the title lettered into the art only the picture shows; the heading stays,");
  line("        // hidden, so that the contents and the PDF bookmarks still list the chapter.");
  line("        if title-hidden and img-path != \"\" {");
  line("            align(dir)[#image(img-path, width: img-width * 1%)]");
  line("            [#show heading: none");
  line("             #heading(level: 1, numbering: none, outlined: outlined)[#title]]");
  line("        } else {");
  line("        // The image gap is the whole distance from a picture or ornament to what follows, as");
  line("        // in the e-book. The parts are stacked, not flowed, because flow spacing (1.2em) would");
  line("        // be added on top of any vertical space.");
  line("        let after-art(gap, art, rest) = stack(dir: ttb, spacing: gap, art, block(width: 100%, rest))");
  line("        let header-rest = {");
  line("        if img-path != \"\" and img-pos == \"side\" {");
  line("            grid(");
  line("            columns: (img-width * 1%, 1fr),");
  line("            column-gutter: 1em,");
  line("            align: horizon,");
  line("            image(img-path, width: 100%),");
  line("            align(dir)[#heading(level: 1, numbering: none, outlined: outlined)[#title]]");
  line("            )");
  line("        } else {");
  line("            // \u2500\u2500 Decoration above the title " + rule(38));
  line("            // The label and the number carry the heading family, so an opener is one design");
  line("            // unit and matches the e-book's chapter-number and chapter-label rules.");
  line("            // chapter-label is the word itself (\"Chapter\", \"Kapitel\"); empty switches it off.");
  line("            // It is upper-cased, and left out when there is no number to prefix. In the");
  line("            // one-line form it goes beside the number instead, when the number is above.");
  line("            let label-beside = " + std::string(style.chapter_header.label_number_one_line ? "true" : "false") +
       " and num-above-title");
  line("            if chapter-label != \"\" and num-str != \"\" and not label-beside {");
  line("              align(dir, text(font: \"" + heading_family + "\", size: " + decimals(typo.label_size_pt, 1) +
       "pt, tracking: " + decimals(typo.label_tracking_em, 3) + "em, weight: \"regular\")[#upper(chapter-label)])");
  line("              v(0.15em)");
  line("            }");
  line("            // `above` chooses the decoration only. The number is drawn after it, so that");
  line("            // \"nothing\" with the number above the title still shows the number, as in the e-book.");
  line("            let title-block = {");
  line("            if num-above-title and num-str != \"\" {");
  const std::string number_text = "text(font: \"" + heading_family + "\", size: " + decimals(typo.number_size_pt, 1) +
                                  "pt, tracking: " + decimals(typo.number_tracking_em, 3) + "em)";
  line("              if label-beside and chapter-label != \"\" {");
  line("                align(dir, " + number_text + "[#upper(chapter-label) #num-str])");
  line("              } else {");
  line("                align(dir, " + number_text + "[#num-str])");
  line("              }");
  line("              v(0.3em)");
  line("            }");
  line("");
  line("            // \u2500\u2500 Title heading " + rule(51));
  line("            if not num-above-title and num-str != \"\" {");
  line("              align(dir)[#heading(level: 1, numbering: none, outlined: outlined)[#num-str #sym.dash.em #title]]");
  line("            } else {");
  line("              align(dir)[#heading(level: 1, numbering: none, outlined: outlined)[#title]]");
  line("            }");
  line("            if img-path != \"\" and img-pos == \"below\" {");
  line("            v(" + image_gap + "em)");
  line("            align(dir)[#image(img-path, width: img-width * 1%)]");
  line("            }");
  line("            }");
  line("            if above == \"ornamental_rule\" {");
  line("              // An ornament picture first, then the glyph, then a plain rule, as for scene");
  line("              // breaks; the glyph is the fallback when the picture is missing. The ornament is");
  line("              // sized by height and followed by the image gap in its own em; a rule keeps its");
  line("              // own spacing.");
  line("              if ornament-img != \"\" {");
  line("                after-art(" + ornament_gap + "em, align(dir, image(ornament-img, height: " + ornament_size +
       "em)), title-block)");
  line("              } else if ornament != \"\" {");
  line("                after-art(" + ornament_gap + "em, align(dir, text(size: " + ornament_size + "em)[" +
       ornament_content + "]), title-block)");
  line("              } else {");
  line("                align(dir, line(length: " + decimals(typo.ornament_rule_length_cm, 1) + "cm, stroke: 0.5pt))");
  line("                v(0.35em)");
  line("                title-block");
  line("              }");
  line("            } else {");
  line("              title-block");
  line("            }");
  line("        }");
  line("        }");
  line("        if img-path != \"\" and img-pos == \"above\" {");
  line("          after-art(" + image_gap + "em, align(dir)[#image(img-path, width: img-width * 1%)], header-rest)");
  line("        } else {");
  line("          header-rest");
  line("        }");
  line("        }");
  line("        v(" + after_title + "pt, weak: true)");
  line("        }");
  line("");
  line("        " + bake_element_typst(style, dir));
  out += "        ";
  return out;
}

}  // namespace tavlen::typeset
