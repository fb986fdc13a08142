/*
 * Builds the markup of a chapter opening whose art runs to the paper's edges, and the colour tint
 * laid over it. Sizes known from the style are worked out here in inches, while those that depend
 * on layout (which side the page is on, how tall the title or picture turns out) are left as Typst
 * expressions inside a context block. Both forms of the opener first write a silent heading, the
 * running title and the chapter-start mark, then place the art out of the flow and hold its space
 * with a vertical skip. Without that skip the chapter's text would run over the picture.
 */
#include "typeset/cover_openers.h"

#include <algorithm>
#include <cstdio>

#include "bookparts/rtl.h"
#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "style/print_specs.h"
#include "typeset/engine_world.h"
#include "typeset/section_markup.h"
#include "typeset/typst_direction.h"
#include "typeset/typst_preamble.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

namespace {

std::string str(std::string_view text) { return typeset::typst_string_literal(text); }
std::string fixed(float value, int decimals) { return tavlen::fixed_f32(value, decimals); }

// The closing four spaces indent whatever markup is written straight after the opener.
std::string join_lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out + "    ";
}

// Label and number over the title: the label needs a number to stand over.
std::string label_and_number(const std::string& number, const style::ProjectStyleConfig& style,
                             const std::string& font) {
  if (number.empty()) return {};
  const auto& ch = style.chapter_header;
  const auto& type = ch.typography;
  std::string label_line, prefix;
  if (!ch.chapter_label.empty()) {
    if (ch.label_number_one_line) {
      // On one line the label goes inside the number's own text call, so it takes the number's
      // size and tracking instead of the label's.
      prefix = "#upper(\"" + str(ch.chapter_label) + "\") ";
    } else {
      label_line = "#text(font: \"" + font + "\", size: " + fixed(type.label_size_pt, 1) + "pt, tracking: " +
                   fixed(type.label_tracking_em, 3) + "em, weight: \"regular\")[#upper(\"" + str(ch.chapter_label) +
                   "\")]\n      #v(0.15em)\n      ";
    }
  }
  return label_line + "#text(font: \"" + font + "\", size: " + fixed(type.number_size_pt, 1) + "pt, tracking: " +
         fixed(type.number_tracking_em, 3) + "em)[" + prefix + str(number) + "]\n      #v(0.3em)\n      ";
}

}  // namespace

std::string picture_tint_typst(std::string_view bg, std::uint8_t opacity, std::string_view lead) {
  // Full opacity needs no tint, and leaving here also keeps the alpha below from going negative.
  if (opacity >= 100) return {};
  // Whole-number arithmetic: 60 gives 0x66 where the float product would round down to 0x65.
  int alpha = (100 - opacity) * 255 / 100;
  // Two hex digits and the closing zero. Alpha runs from 2 (opacity 99, "02") to 255 (opacity 0,
  // "FF"), so a third digit is not needed.
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", alpha);
  return std::string(lead) + "#place(top + left, rect(width: 100%, height: 100%, fill: rgb(\"" +
         style::hex_or_white(bg) + hex + "\")))";
}

std::string background_cover_opener(TypstRun& run, const CoverOpenerInput& in, const style::ProjectStyleConfig& style) {
  const auto& ch = style.chapter_header;
  const auto& specs = style.print_specs;
  // The restart comes before the heading and the chapter-start mark, so both stand after it in the
  // document.
  std::string out = in.restart_numbering ? restart_numbering_typst(run) : "";

  float trim_height = style::page_trim(specs.page_size).height_in;
  float sink = static_cast<float>(ch.sink_pct) / 100.0f;
  float sink_height = trim_height * sink;
  float title_room = trim_height * ch.bg_cover_title_padding_pct / 100.0f;
  float gap = trim_height * ch.bg_cover_content_gap_pct / 100.0f;
  // Least space held in the flow, 2.5in or more. With a 9in trim, a 30 percent sink and 10 percent
  // title padding it is 2.7 + 0.9 = 3.6in.
  float floor = std::max(sink_height + title_room, 2.5f);
  // Distance from the bleed edge down to the text area. The art is placed with this as a negative
  // dy, which lifts it from the text area to the paper's edge.
  float top = specs.margin_top_in + specs.bleed_size_in;

  const std::string font = str(style::effective_header_typst_name(style));
  const std::string title = str(in.title);
  const std::string picture = typst_escape_path(in.picture);
  // A Typst condition and not a value: the side a page falls on is known only at layout, and the
  // run's direction has a say in which pages count as left.
  const std::string left_page = typst_left_page(run.direction, "here().page()");
  const std::string tint = picture_tint_typst(style.colors.bg, ch.bg_cover_image_opacity, "\n        ");
  const std::string heading = "      #heading(level: 1, outlined: true)[#text(\"" + title + "\")]";
  const std::string title_update = "    #_chapter-title.update(\"" + title + "\")";
  const std::string start_mark = "    #[#metadata(\"chapter-start\") #_chapter-start-label" + std::string(kChapterStartMark) + "]";
  const std::string to_text = "      let to-text = if " + left_page + " { _m-outside } else { _m-inside }";

  // With the title hidden the picture keeps its own proportions at full page width, and its
  // measured height decides the space. Art 4in high with top 0.875in and gap 0.18in holds 4 -
  // 0.875 + 0.18 = 3.305in; calc.max stops very low art from giving a negative skip.
  if (ch.hide_title_with_image) {
    return out + join_lines({"", "    #[", "      #show heading: none", heading, "    ]", title_update, start_mark,
                             "    #context {",
                             "      // From the page's left edge: the spine on a right-hand page, the",
                             "      // outside bleed on a left-hand one.",
                             to_text,
                             "      let pic = image(\"" + picture + "\", width: page.width)",
                             "      let art-h = measure(pic).height",
                             "      place(top + left, dx: -to-text, dy: -" + fixed(top, 4) + "in,",
                             "        block(width: page.width, height: art-h, clip: true)[#pic" + tint + "])",
                             "      v(calc.max(0pt, art-h - " + fixed(top, 4) + "in + " + fixed(gap, 3) + "in))",
                             "    }"});
  }

  std::string rule;
  for (int i = 0; i < 37; ++i) rule += "\u2500";
  // Measured from the bleed edge, like the art itself, because the title is placed inside the
  // art's block.
  const std::string title_at = fixed(top + sink_height, 3);
  // The title block has a fixed width so that measure breaks its lines just as they print; the
  // same value is then placed. Continuing the 9in example with top 0.875in and gap 0.18in, the art
  // is at least 0.875 + 3.6 - 0.18 = 4.295in high and the skip is 3.6in. A title 1in high starts
  // at 3.575in and needs 3.575 + 1 + 0.3 = 4.875in of art, so the skip grows to 4.875 - 0.875 +
  // 0.18 = 4.18in. A change to the art's height must be matched in the skip, or text and picture
  // overlap.
  return out + join_lines({
      "",
      "    // \u2500\u2500 Chapter Background Cover Header " + rule,
      "    // The title is lettered over the art by hand, outside the heading system, so this",
      "    // silent heading (shown as nothing, still in the document tree) is what the contents",
      "    // page and the PDF's bookmarks find for the chapter.",
      "    #[",
      "      #show heading: none",
      heading,
      "    ]",
      "    // What chapter-header would record: the title for the running headers of the pages",
      "    // after this one, and that this page opens a chapter (no running header or folio).",
      title_update,
      start_mark,
      "    // The title is measured first and the art grows to reach below its last line, with",
      "    // the room held in the flow growing with it.",
      "    #context {",
      "      // From the page's left edge to the text column: the spine margin on a right-hand",
      "      // page, the outside margin and bleed on a left-hand one.",
      to_text,
      "      // The title sits in the text column, inside the margins, not across the bleed.",
      "      let title = block(width: calc.max(1in, page.width - _m-inside - _m-outside))[",
      "          #set text(fill: rgb(\"" + style::hex_or_white(ch.bg_cover_text_color) + "\"))",
      "          #set par(justify: false, linebreaks: \"optimized\")",
      "          #set text(hyphenate: true, costs: (hyphenation: 150000%))",
      "          #align(" + std::string(in.align) + ")[",
      "          " + label_and_number(in.number, style, font) + "#text(font: \"" + font + "\", size: " +
          fixed(style.header_font_size, 1) + "pt, weight: \"" + (ch.title_bold ? "bold" : "regular") +
          "\")[#text(\"" + title + "\")]",
      "          ]",
      "      ]",
      "      let art-h = calc.max(" + fixed(top + floor - gap, 3) + "in, " + title_at +
          "in + measure(title).height + 0.3in)",
      "      // Out of the flow: the margins are untouched.",
      "      place(top + left, dx: -to-text, dy: -" + fixed(top, 4) + "in,",
      "        block(width: page.width, height: art-h, clip: true)[",
      "          #image(\"" + picture + "\", width: 100%, height: 100%, fit: \"cover\")" + tint,
      "          #place(top + left, dx: to-text, dy: " + title_at + "in, title)",
      "        ])",
      "      v(calc.max(" + fixed(floor, 3) + "in, art-h - " + fixed(top, 4) + "in + " + fixed(gap, 3) + "in))",
      "    }",
  });
}

}  // namespace tavlen::typeset
