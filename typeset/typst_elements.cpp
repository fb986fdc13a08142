// The element functions at the end of the Typst preamble.
#include "typeset/typst_elements.h"

#include <algorithm>
#include <cmath>

#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "style/json_numbers.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

using namespace style;

namespace {

// A divider comment: "// ── {name} " and box-drawing dashes up to the fixed width.
std::string divider(std::string_view name, int dashes) {
  // The name's length is not measured, so the caller lowers the dash count for a longer title:
  // "Verse block" has 11 characters and takes 61 dashes, "Attribution block" has 17 and takes 55,
  // and both come to 72.
  std::string out = "// \u2500\u2500 " + std::string(name) + " ";
  for (int i = 0; i < dashes; ++i) out += "\u2500";
  return out;
}

std::string decimals(float value, int n) { return fixed_f32(value, n); }

// What the baking needs of the book around one element.
struct Book {
  // Both are references, so a Book must not outlive the style and direction it was built from.
  const ProjectStyleConfig& style;
  const TypstDirection& direction;
  std::string body_family;     // Typst family of the body font
  std::string heading_family;  // Typst family of the heading font
  std::string accent;          // the palette accent as rgb() hex text
};

// The start/end form of an alignment while right-to-left handling is on.
std::string_view directional(std::string_view align, bool rtl_active) {
  // Typst resolves start and end from the text direction, so a stored "left" comes to mean the
  // side where lines begin. "center" has no directional form and passes through.
  if (!rtl_active) return align;
  if (align == "left") return "start";
  if (align == "right") return "end";
  return align;
}

// The font key of an element: a "custom:" family resolves to the book's installed body or heading
// font when the stems match, else to the element's own installed font, else to the body.
std::string font_key(const ElementStyle& e, const ProjectStyleConfig& style) {
  constexpr std::string_view kCustom = "custom:";
  std::string_view family = e.font_family;
  if (!family.starts_with(kCustom)) return e.font_family;
  // The stem is what follows the prefix. The body font is compared first, so a stem shared by the
  // body and heading fonts gives "body".
  auto stem = family.substr(kCustom.size());
  if (style.custom_body_font && style.custom_body_font->stem == stem) return "body";
  if (style.custom_header_font && style.custom_header_font->stem == stem) return "display";
  if (e.custom_font) return e.custom_font->display;
  return "body";
}

// The values every element's text line and frame share.
struct ElementText {
  // The style and weight carry their own Typst quotes, while the family is escaped but bare and
  // gets its quotes in text_line. The two small-caps parts are set together or stay empty
  // together, which keeps the brackets balanced.
  std::string family, style, weight, sc_open, sc_close, size_clause;
  std::string fill, stroke, radius;  // each clause ends with its separator, or is empty
  std::string line_leading;          // {L} with 2 decimals; empty when the line height is not set
  // Zero here does not tell whether the element set a line height, since a height of 1 also gives
  // 0. Test line_leading for emptiness instead.
  float leading = 0.0f;
};

// Builds the clauses as finished Typst text so that the section functions can join them without
// checking which are present. The clause_end argument is the separator each frame clause carries,
// and it differs between the multi-line framed blocks and the one-line conversation block.
ElementText element_text(const ElementStyle& e, const Book& book, std::string_view clause_end) {
  ElementText t;
  t.family = typst_string_literal(font_stem_to_typst_name(font_key(e, book.style), book.body_family, book.heading_family));
  t.style = e.italic ? "\"italic\"" : "\"normal\"";
  t.weight = e.bold ? "\"bold\"" : "\"regular\"";
  if (e.small_caps) {
    t.sc_open = "#smallcaps[";
    t.sc_close = "]";
  }
  // A multiplier within 0.001 of 1 writes no size, so the text keeps the surrounding size; 1.2
  // writes "size: 1.20em, ".
  if (std::fabs(e.font_size_multiplier - 1.0f) > 0.001f) t.size_clause = "size: " + decimals(e.font_size_multiplier, 2) + "em, ";
  switch (e.background_style) {
    case ElemBackground::tinted:
      t.fill = "fill: rgb(\"" + typst_tint(e.background_color, book.accent) + "\")" + std::string(clause_end);
      break;
    case ElemBackground::filled:
      t.fill = "fill: rgb(\"" + typst_colour(e.background_color, book.accent) + "\")" + std::string(clause_end);
      break;
    case ElemBackground::none:
      break;
  }
  const std::string border = typst_colour(e.border_color, book.accent);
  const std::string width = decimals(e.border_width, 1);
  // A stroke names physical sides, so the side comes from the book's direction and not from the
  // start and end forms used for alignment.
  const std::string_view side = book.direction.rtl_book ? "right" : "left";
  switch (e.border_style) {
    case ElemBorderStyle::left:
      t.stroke = "stroke: (" + std::string(side) + ": " + width + "pt + rgb(\"" + border + "\"))";
      break;
    case ElemBorderStyle::solid:
      t.stroke = "stroke: " + width + "pt + rgb(\"" + border + "\")";
      break;
    // Typst's short form, thickness plus colour, cannot carry a dash pattern, so these two styles
    // need the dictionary form.
    case ElemBorderStyle::dashed:
    case ElemBorderStyle::dotted:
      t.stroke = "stroke: (paint: rgb(\"" + border + "\"), thickness: " + width + "pt, dash: \"" +
                 (e.border_style == ElemBorderStyle::dashed ? "dashed" : "dotted") + "\")";
      break;
    case ElemBorderStyle::none:
      break;
  }
  // The separator is added only to a stroke that exists. A lone one would leave a stray comma in
  // the block's argument list.
  if (!t.stroke.empty()) t.stroke += clause_end;
  if (e.border_radius > 0.0f) t.radius = "radius: " + decimals(e.border_radius, 1) + "pt" + std::string(clause_end);
  // The line height is a multiple of the text size and Typst's leading is only the gap between
  // lines, hence the subtraction: 1.4 gives "0.40", and 0.8 is held at "0.00" rather than going
  // negative. Zero or less leaves the leading to the surrounding text.
  if (e.line_height > 0.0f) {
    t.leading = std::max(e.line_height - 1.0f, 0.0f);
    t.line_leading = decimals(t.leading, 2);
  }
  return t;
}

std::string text_line(const ElementText& t) {
  // The size clause brings its own comma and space or is empty, so it can stand before the last
  // argument in either case.
  return "#set text(font: \"" + t.family + "\", style: " + t.style + ", weight: " + t.weight + ", " + t.size_clause +
         "hyphenate: false)";
}

// The paragraph line of the attribution, inset, written note and blockquote: leading and spacing
// when the element sets its own line height, nothing otherwise.
std::string framed_par_line(const ElementText& t, const ProjectStyleConfig& style) {
  // With a line height of 1.5 the leading is 0.50em and the spacing the same, so paragraphs run on
  // evenly. In block style a spacing_em of 0.3 is raised to 0.6, which makes the spacing 1.10em.
  // The returned text ends with a line feed and an indent because framed_body puts the text line
  // directly after it.
  if (t.line_leading.empty()) return "";
  float spacing = t.leading;
  if (style.body_text.para_style == ParaStyle::block) spacing = t.leading + std::max(style.body_text.spacing_em, 0.6f);
  return "#set par(leading: " + t.line_leading + "em, spacing: " + decimals(spacing, 2) + "em)\n      ";
}

// {align} and {justify} of a framed element; centred blocks have their own form.
struct Alignment {
  std::string align;
  // Kept as the Typst word, ready to be pasted into the paragraph set-up.
  std::string justify = "false";
  bool centred_block = false;
};

Alignment alignment_of(const ElementStyle& e, bool rtl_active) {
  Alignment a;
  switch (e.alignment) {
    case ElemAlignment::left:
      a.align = "left";
      break;
    case ElemAlignment::center:
      a.align = "center";
      break;
    case ElemAlignment::right:
      a.align = "right";
      break;
    // Typst has justification apart from alignment, so justified text is left-aligned with justify
    // switched on; the other cases keep it "false".
    case ElemAlignment::justified:
      a.align = "left";
      a.justify = "true";
      break;
    // The alignment places the block itself, and the flag tells the section functions to give that
    // block a width of its own.
    case ElemAlignment::center_block:
      a.align = "center";
      a.centred_block = true;
      break;
  }
  // Converted once after the switch, so justified text follows the direction just as plain left
  // does.
  a.align = std::string(directional(a.align, rtl_active));
  return a;
}

// The lines from the paragraph set-up to the closing brace, shared by the framed elements.
std::string framed_body(const ElementText& t, const Alignment& a, const std::string& par_line, std::string_view close) {
  // The first paragraph rule sets indent and justification, and par_line may add a second for
  // leading and spacing; Typst merges them, so neither undoes the other. The close argument must
  // match the brackets the caller opened, because only the function's final brace is added here.
  return "    #set par(first-line-indent: 0pt, justify: " + a.justify + ")\n" + "    " + par_line + text_line(t) + "\n" +
         "    " + t.sc_open + "#content" + t.sc_close + "\n" + std::string(close) + "\n}\n";
}

// Puts each frame clause on a line of its own. Typst accepts a trailing comma, so the last clause
// may end with it too.
constexpr std::string_view kFramedEnd = ",\n    ";

std::string verse_section(const Book& book) {
  const auto& e = book.style.advanced_elements.verse;
  auto t = element_text(e, book, kFramedEnd);
  auto a = alignment_of(e, book.direction.rtl_active);
  // Unlike the other framed elements, verse sets its paragraph spacing in every case, from the
  // verse style, and adds the leading only when the element has its own line height. That is why
  // framed_par_line is not used here.
  std::string lead = t.line_leading.empty() ? "" : "leading: " + t.line_leading + "em, ";
  std::string par_line = "#set par(" + lead + "spacing: " + decimals(book.style.verse_style.block_spacing_em, 2) + "em)\n    ";
  const std::string padding = decimals(e.padding_internal, 2);
  std::string out = divider("Verse block", 61) + "\n#let verse-block(content) = {\n";
  if (a.centred_block) {
    out += "  align(center, block(\n    width: " + decimals(e.width_percent, 0) + "%,\n    inset: " + padding + "em,\n";
  } else {
    // Outside the centred form the padding goes only to the side where the book's lines begin, as
    // an indent, and the block gets no width.
    out += "  align(" + a.align + ", block(\n    inset: (" + (book.direction.rtl_book ? "right" : "left") + ": " + padding +
           "em),\n";
  }
  out += "    above: " + decimals(e.margin_top, 2) + "em,\n    below: " + decimals(e.margin_bottom, 2) + "em,\n";
  out += "    " + t.fill + t.stroke + t.radius + ")[\n";
  // The block sits inside align(center), which its text would inherit. This puts the verse lines
  // back to the starting side, so only the block as a whole is centred.
  if (a.centred_block) out += std::string("    #set align(") + (book.direction.rtl_active ? "start" : "left") + ")\n";
  return out + framed_body(t, a, par_line, "  ])");
}

std::string attribution_section(const Book& book) {
  const auto& e = book.style.advanced_elements.attribution;
  auto t = element_text(e, book, kFramedEnd);
  auto a = alignment_of(e, book.direction.rtl_active);
  // Width and inset are optional here, and each carries its own line feed and indent, so leaving
  // one out leaves no empty line in the argument list.
  std::string width = a.centred_block ? "width: " + decimals(e.width_percent, 0) + "%,\n    " : "";
  std::string inset = e.padding_internal > 0.0f ? "inset: " + decimals(e.padding_internal, 2) + "em,\n    " : "";
  std::string out = divider("Attribution block", 55) + "\n";
  out += "// One alignment serves every attribution in the book, the epigraph page's included:\n";
  out += "// the function takes no direction of its own, so the writer cannot set one line apart\n";
  out += "// from the others.\n";
  out += "#let attribution-block(content) = {\n  align(" + a.align + ", block(\n";
  out += "    " + width + "above: " + decimals(e.margin_top, 2) + "em,\n    below: " + decimals(e.margin_bottom, 2) + "em,\n";
  out += "    " + inset + t.fill + t.stroke + t.radius + ")[\n";
  return out + framed_body(t, a, framed_par_line(t, book.style), "  ])");
}

// The inset block and the written note share one shape.
std::string boxed_section(const Book& book, const ElementStyle& e, std::string_view title, int dashes,
                          std::string_view function) {
  // Only the title, the dash count and the function name differ between the two callers. The inset
  // is written even when the padding is zero, unlike in the attribution.
  auto t = element_text(e, book, kFramedEnd);
  auto a = alignment_of(e, book.direction.rtl_active);
  std::string out = divider(title, dashes) + "\n#let " + std::string(function) + "(content) = {\n";
  if (a.centred_block) {
    out += "  align(center, block(\n    width: " + decimals(e.width_percent, 0) + "%,\n";
  } else {
    out += "  align(" + a.align + ", block(\n";
  }
  out += "    inset: " + decimals(e.padding_internal, 2) + "em,\n";
  out += "    above: " + decimals(e.margin_top, 2) + "em,\n    below: " + decimals(e.margin_bottom, 2) + "em,\n";
  out += "    " + t.fill + t.stroke + t.radius + ")[\n";
  return out + framed_body(t, a, framed_par_line(t, book.style), "  ])");
}

std::string conversation_section(const Book& book) {
  const auto& e = book.style.advanced_elements.conversation;
  const auto& c = book.style.conversation;
  // The conversation block's arguments stand on one line, so its clauses end with a plain comma
  // and space.
  auto t = element_text(e, book, ", ");
  const bool rtl_book = book.direction.rtl_book;
  // Corner names in a Typst radius are physical, so near and far are settled here from the book's
  // direction. The alignments below can use start and end and therefore depend on the active flag
  // instead.
  const std::string near = rtl_book ? "right" : "left";
  const std::string far = rtl_book ? "left" : "right";
  const std::string received_align(directional("left", book.direction.rtl_active));
  const std::string sent_align(directional("right", book.direction.rtl_active));
  const std::string width = decimals(c.width_pct, 0);
  const std::string inset = "inset: (x: " + decimals(c.bubble_padding_x_em, 2) + "em, y: " + decimals(c.bubble_padding_y_em, 2) + "em)";
  const std::string r = decimals(c.bubble_radius_pt, 1) + "pt";
  const std::string name_size = decimals(c.name_font_size_em, 2);
  // An unreadable bubble colour falls back to the same bubble's default, not to the accent as
  // element colours do, so the two sides of an exchange keep separate fallbacks.
  const ConversationStyleConfig defaults;
  const std::string received = typst_colour(c.received_bg, typst_colour(defaults.received_bg, ""));
  const std::string sent = typst_colour(c.sent_bg, typst_colour(defaults.sent_bg, ""));
  // Set once on the surrounding conversation block. The bubbles' own paragraph rules name only
  // indent and justification, so they inherit this leading.
  const std::string leading_line = t.line_leading.empty() ? "" : "#set par(leading: " + t.line_leading + "em)\n  ";
  // The closing run ends, in order, the bubble's content, the align call, the full-width block,
  // and then the code block and outer block begun by the opening lambda. Change the two ends
  // together.
  const std::string text = "  " + text_line(t) + "\n  " + t.sc_open + "#content" + t.sc_close + "]))\n})\n";
  // The test for an empty name is written into the Typst function, so it is made for each message
  // when the book is typeset, not while the preamble is baked.
  auto name_line = [&](const std::string& align) {
    return "  if name != \"\" { block(width: 100%, above: 0em, below: 0.25em, align(" + align + ")[#text(size: " + name_size +
           "em)[#smallcaps(name)]]) }\n";
  };
  auto opening = [](std::string_view function) {
    return "#let " + std::string(function) +
           "(content, name: \"\") = block(width: 100%, breakable: name == \"\", above: 0.6em, below: 0.25em, {\n";
  };

  std::string out = divider("Conversation blocks", 54) + "\n";
  out += "// The whole exchange is one block, spaced, padded and framed by the conversation\n";
  out += "// element's own settings, as the e-book spaces it.\n";
  out += "// Each message below is a block of its own inside it.\n";
  out += "#let conv-block(content) = block(width: 100%, above: " + decimals(e.margin_top, 2) + "em, below: " +
         decimals(e.margin_bottom, 2) + "em, inset: " + decimals(e.padding_internal, 2) + "em, " + t.fill + t.stroke +
         t.radius + ")[\n";
  out += "  " + leading_line + "#content\n]\n";
  out += "// Each message is one outer block, so its spacing is explicit: 0.6em above and 0.25em\n";
  out += "// below whatever the style says. Adjacent block spacing collapses to the larger of the\n";
  out += "// two, as CSS margins do, which matches the e-book's rules.\n";
  out += "// A message with a speaker's name does not break, so the name never ends a page apart\n";
  out += "// from its bubble; a nameless message may break like any block.\n";
  out += "// A received bubble has its square corner at the top on the text-start side, a sent\n";
  out += "// bubble at the top on the other side; sent text aligns to the far side, received text\n";
  out += "// follows the page direction.\n";
  out += opening("conv-received") + name_line(received_align);
  // With a radius of 12 in a left-to-right book this gives top-left 0pt and 12.0pt at the other
  // three corners; in a right-to-left book the 0pt moves to top-right.
  out += "  block(width: 100%, above: 0em, below: 0em, align(" + received_align + ", block(width: " + width + "%, " + inset +
         ", radius: (top-" + near + ": 0pt, top-" + far + ": " + r + ", bottom-right: " + r + ", bottom-left: " + r +
         "), fill: rgb(\"" + received + "\"))[#set par(first-line-indent: 0pt, justify: false)\n" + text;
  out += opening("conv-sent") + name_line(sent_align);
  // Mirrors the received bubble: near and far swap roles in the top corners, and both bottom
  // corners keep the radius.
  out += "  block(width: 100%, above: 0em, below: 0em, align(" + sent_align + ", block(width: " + width + "%, " + inset +
         ", radius: (top-" + near + ": " + r + ", top-" + far + ": 0pt, bottom-right: " + r + ", bottom-left: " + r +
         "), fill: rgb(\"" + sent + "\"))[#set align(" + sent_align + ")\n  #set par(first-line-indent: 0pt, justify: false)\n" +
         text;
  return out;
}

std::string blockquote_section(const Book& book) {
  const auto& e = book.style.advanced_elements.blockquote;
  auto t = element_text(e, book, kFramedEnd);
  auto a = alignment_of(e, book.direction.rtl_active);
  std::string out = divider("Blockquote block", 56) + "\n#let blockquote-block(content) = {\n";
  if (a.centred_block) {
    // The centred form has a width in place of side margins, so the two margin fields have no
    // effect on it.
    out += "  align(center, block(\n    width: " + decimals(e.width_percent, 0) + "%,\n";
  } else {
    // The side margins follow the book: in a right-to-left book the left margin is the right one.
    float left = book.direction.rtl_book ? e.margin_right_em : e.margin_left_em;
    // Margins of 2 on the left and 1 on the right come out as 1 and 2 in a right-to-left book.
    float right = book.direction.rtl_book ? e.margin_left_em : e.margin_right_em;
    // The padding wraps the aligned block in a content bracket of its own, which the centred form
    // does not open.
    out += "  pad(left: " + decimals(left, 2) + "em, right: " + decimals(right, 2) + "em)[#align(" + a.align + ", block(\n";
  }
  out += "    inset: " + decimals(e.padding_internal, 2) + "em,\n";
  out += "    above: " + decimals(e.margin_top, 2) + "em,\n    below: " + decimals(e.margin_bottom, 2) + "em,\n";
  out += "    " + t.fill + t.stroke + t.radius + ")[\n";
  // The extra bracket in the second ending closes the content opened by pad. Using the wrong
  // ending would leave the Typst source unbalanced.
  return out + framed_body(t, a, framed_par_line(t, book.style), a.centred_block ? "  ])" : "  ])]");
}

}  // namespace

std::string bake_element_typst(const ProjectStyleConfig& style, const TypstDirection& direction) {
  // The families and the accent are resolved once here, so all six sections fall back to the same
  // values.
  const Book book{style, direction, std::string(effective_body_typst_name(style)),
                  std::string(effective_header_typst_name(style)),
                  typst_colour(style.colors.accent, typst_colour(ColorConfig{}.accent, ""))};
  const auto& ae = style.advanced_elements;
  // The order of this list is the order in the preamble.
  const std::string sections[] = {
      verse_section(book),
      attribution_section(book),
      boxed_section(book, ae.inset_block, "Inset block", 61, "inset-block"),
      boxed_section(book, ae.written_note, "Written note block", 54, "written-note"),
      conversation_section(book),
      blockquote_section(book),
  };
  std::string out;
  for (const auto& section : sections) {
    // Each section already ends its last line, so one more line feed makes the empty line between
    // two; the test keeps it from standing before the first.
    if (!out.empty()) out += "\n";
    out += section;
  }
  return out;
}

}  // namespace tavlen::typeset
