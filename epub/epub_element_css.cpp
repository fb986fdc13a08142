// Element rules of the e-book style sheet: block styles and subheadings turned into CSS.
#include "epub/epub_element_css.h"

#include <cmath>
#include <limits>
#include <vector>

#include "style/colour_helpers.h"
#include "style/json_numbers.h"
#include "style/font_refs.h"

namespace tavlen::epub {

using namespace style;

// NaN and both infinities give 0 here, so an infinite value is not capped at the upper limit but
// dropped. The checks come before std::lround, whose result is unspecified when the value does not
// fit in a long.
long rounded_non_negative(float value) {
  if (!std::isfinite(value) || value <= 0.0f) return 0;
  // The limit may round up to the next power of two when cast to float. Because it is half the
  // range, every value that passes this test still fits in a long.
  if (value >= static_cast<float>(std::numeric_limits<long>::max() / 2))
    return std::numeric_limits<long>::max() / 2;
  return std::lround(value);
}

namespace {

constexpr std::string_view kCustomPrefix = "custom:";

// The result is a view into one of the two arguments and owns nothing. `colour` must therefore be
// a string that outlives the use of the result, such as a field of the element, and not a
// temporary.
std::string_view or_accent(const std::string& colour, std::string_view accent) {
  return colour.empty() ? accent : std::string_view(colour);
}

// An empty result means "write no border" and covers both the style none and a rejected colour;
// element_declarations tests for it before adding the line.
std::string border_declaration(const ElementStyle& element, std::string_view accent) {
  std::string_view colour = or_accent(element.border_color, accent);
  // A colour that could end the declaration leaves the border out rather than the rule.
  if (!is_plain_css_value(colour)) return {};
  const std::string width = fixed_f32(element.border_width, 1);
  switch (element.border_style) {
    case ElemBorderStyle::none: return {};
    case ElemBorderStyle::left: return "border-left: " + width + "pt solid " + std::string(colour);
    case ElemBorderStyle::solid: return "border: " + width + "pt solid " + std::string(colour);
    case ElemBorderStyle::dashed: return "border: " + width + "pt dashed " + std::string(colour);
    case ElemBorderStyle::dotted: return "border: " + width + "pt dotted " + std::string(colour);
  }
  // Reached only by a value outside the listed enumerators. The switch has no default, so
  // compilers that check enum switches can point out a style added later.
  return {};
}

// Each entry is a declaration without its semicolon, which elem_css_rule adds. The order of the
// entries is the order in the rule, so a later entry overrides an earlier one for the same
// property.
std::vector<std::string> element_declarations(const ElementStyle& element, std::string_view font_list,
                                              std::string_view accent) {
  std::vector<std::string> out;
  out.push_back("font-family: " + std::string(font_list));
  // Sizes within 0.001 of 1 count as unchanged and write nothing: 1.0005 is left out, 1.2 is
  // written.
  if (std::fabs(element.font_size_multiplier - 1.0f) > 0.001f)
    out.push_back("font-size: " + fixed_f32(element.font_size_multiplier, 2) + "em");
  // Style and weight are written in both states, so that a plain element also overrides italics or
  // bold it would otherwise inherit.
  out.push_back(element.italic ? "font-style: italic" : "font-style: normal");
  out.push_back(element.bold ? "font-weight: 700" : "font-weight: 400");
  if (element.small_caps) out.push_back("font-variant: small-caps");
  // Zero or less leaves the line height to inheritance; bake_element_css supplies its own defaults
  // for verse and conversation in that case.
  if (element.line_height > 0.0f) out.push_back("line-height: " + fixed_f32(element.line_height, 2));
  std::string_view background = or_accent(element.background_color, accent);
  if (element.background_style == ElemBackground::tinted)
    out.push_back("background: " + hex_to_rgba(background, 0.06f));
  else if (element.background_style == ElemBackground::filled)
    out.push_back("background: " + hex_to_rgba(background, 1.0f));
  if (std::string border = border_declaration(element, accent); !border.empty()) out.push_back(border);
  if (element.border_radius > 0.0f)
    out.push_back("border-radius: " + fixed_f32(element.border_radius, 0) + "px");
  // The vertical margins are written even when zero, which overrides a reading system's own block
  // margins. Side margins and padding are written only when positive, so a zero there leaves
  // whatever another rule sets.
  out.push_back("margin-top: " + fixed_f32(element.margin_top, 2) + "em");
  out.push_back("margin-bottom: " + fixed_f32(element.margin_bottom, 2) + "em");
  if (element.margin_left_em > 0.0f) out.push_back("margin-left: " + fixed_f32(element.margin_left_em, 2) + "em");
  if (element.margin_right_em > 0.0f) out.push_back("margin-right: " + fixed_f32(element.margin_right_em, 2) + "em");
  if (element.padding_internal > 0.0f) out.push_back("padding: " + fixed_f32(element.padding_internal, 2) + "em");
  switch (element.alignment) {
    case ElemAlignment::left: out.push_back("text-align: left"); break;
    case ElemAlignment::center: out.push_back("text-align: center"); break;
    case ElemAlignment::right: out.push_back("text-align: right"); break;
    case ElemAlignment::justified: out.push_back("text-align: justify"); break;
    // This case centres the block and not its text: no text-align is written, so the lines keep
    // the inherited alignment. The maximum width leaves the auto margins free space to share.
    case ElemAlignment::center_block:
      // The auto margins come last so that they win over a side margin written above.
      out.push_back("max-width: " + fixed_f32(element.width_percent, 0) + "%");
      out.push_back("margin-left: auto");
      out.push_back("margin-right: auto");
      break;
  }
  // The indent is marked important so that a paragraph rule matching the same element cannot bring
  // it back.
  out.push_back("text-indent: 0 !important");
  return out;
}

// Resolves the font reference to a key and the key to a font list. bake_element_css uses it for
// the p and li rules inside a block, where a font set directly on paragraphs would beat one
// inherited from the block.
std::string element_font_list(const ProjectStyleConfig& style, std::string_view font_family,
                              const std::optional<CustomFontSpec>& custom_font,
                              const ElementRuleContext& context) {
  return font_stem_to_css_stack(element_font_key(style, font_family, custom_font), context.body_css,
                                context.heading_css);
}

// M and R of the bubbles: the side margin that gives the bubble its width, and the corner radius
// in pixels (points × 4 ÷ 3).
struct BubbleMeasures {
  long margin_pct;
  long radius_px;
};

// A width of 72.5 percent leaves 27.5, rounded to a margin of 28; a radius of 12 points becomes 16
// pixels. Widths of 100 or more give a margin of 0.
BubbleMeasures bubble_measures(const ConversationStyleConfig& conversation) {
  return {rounded_non_negative(100.0f - conversation.width_pct),
          rounded_non_negative(conversation.bubble_radius_pt * 4.0f / 3.0f)};
}

// The part carries its own semicolon and trailing space, so it can be left out of the middle of a
// rule without leaving a stray separator.
std::string background_part(const std::string& colour) {
  return is_plain_css_value(colour) ? "background: " + colour + "; " : std::string();
}

// A received bubble keeps its free margin on the right and a sent one on the left, which pushes
// them to opposite sides. Both the older page-break properties and the newer break ones are
// written, so that readers knowing either keep a bubble in one piece.
std::string conversation_bubble_rules(const ConversationStyleConfig& conversation) {
  const auto [m, r] = bubble_measures(conversation);
  const std::string ms = std::to_string(m), rs = std::to_string(r);
  // The vertical padding comes first, as the two-value CSS shorthand expects.
  const std::string padding =
      plain_f32(conversation.bubble_padding_y_em) + "em " + plain_f32(conversation.bubble_padding_x_em) + "em";
  std::string out;
  // The radii run clockwise from the top left, so the 0 squares the top left corner here and the
  // top right one in the sent rule.
  out += "div.se-conversation p.se-conv-received { margin-right: " + ms + "%; text-align: left; padding: " +
         padding + "; " + background_part(conversation.received_bg) + "border-radius: 0 " + rs + "px " + rs +
         "px " + rs + "px; page-break-inside: avoid; break-inside: avoid; }\n";
  out += "div.se-conversation p.se-conv-sent { margin-left: " + ms + "%; text-align: right; padding: " + padding +
         "; " + background_part(conversation.sent_bg) + "border-radius: " + rs + "px 0 " + rs + "px " + rs +
         "px; page-break-inside: avoid; break-inside: avoid; }\n";
  out += "div.se-conversation div.se-conv-msg { page-break-inside: avoid; break-inside: avoid; }\n";
  // Avoiding a break after the name keeps it on the same page as the message below it.
  out += "div.se-conversation p.se-conv-name { font-variant: small-caps; font-size: " +
         plain_f32(conversation.name_font_size_em) + "em; margin-top: 0.6em; text-align: left; margin-right: " +
         ms + "%; page-break-after: avoid; break-after: avoid; }\n";
  // The zero right margin is needed to undo the one the general name rule sets; otherwise a
  // right-aligned name would be indented from both sides.
  const std::string right_name = " { text-align: right; margin-left: " + ms + "%; margin-right: 0; }\n";
  out += "div.se-conversation p.se-conv-name[data-name-align=\"right\"]" + right_name;
  // This selector is only as specific as the general name rule, so for a paragraph with both
  // classes it wins by coming later. Keep it after that rule.
  out += "div.se-conversation p.se-conv-name-right" + right_name;
  return out;
}

}  // namespace

std::string element_font_key(const ProjectStyleConfig& style, std::string_view font_family,
                             const std::optional<CustomFontSpec>& custom_font) {
  if (!font_family.starts_with(kCustomPrefix)) return std::string(font_family);
  std::string_view stem = font_family.substr(kCustomPrefix.size());
  // The body font is tested first, so a stem shared by both custom fonts gives "body". With a body
  // stem of "abc", "custom:abc" gives "body" even if the element has a custom_font.
  if (style.custom_body_font && style.custom_body_font->stem == stem) return "body";
  if (style.custom_header_font && style.custom_header_font->stem == stem) return "display";
  if (custom_font) return custom_font->display;
  return "body";
}

// Splits at every comma, so the selectors passed in must not hold one inside parentheses or
// quotes. An empty part still receives the suffix.
std::string with_selector_suffix(std::string_view selectors, std::string_view suffix) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    std::size_t comma = selectors.find(',', start);
    std::string_view part = selectors.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                     : comma - start);
    const auto begin = part.find_first_not_of(" \t\r\n\f");
    part = begin == std::string_view::npos ? std::string_view{} : part.substr(begin);
    // For an empty part find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an
    // empty view again.
    part = part.substr(0, part.find_last_not_of(" \t\r\n\f") + 1);
    if (!first) out += ", ";
    first = false;
    out += part;
    out += ' ';
    out += suffix;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string elem_css_rule(std::string_view selector, const ElementStyle& element,
                          std::string_view font_key, const ElementRuleContext& context,
                          std::string_view extra_declaration) {
  const std::string font_list = font_stem_to_css_stack(font_key, context.body_css, context.heading_css);
  std::string out(selector);
  out += " {";
  for (const std::string& declaration : element_declarations(element, font_list, context.accent)) {
    out += "\n  " + declaration + ";";
  }
  // The extra text is copied as it stands, so the caller supplies its indentation and its
  // semicolon.
  if (!extra_declaration.empty()) {
    out += '\n';
    out += extra_declaration;
  }
  out += "\n}";
  if (element.italic) {
    // Emphasis inside an italic block reads upright, and emphasis inside that italic again.
    out += "\n" + with_selector_suffix(selector, "em") + " {\n  font-style: normal;\n}";
    // Two em elements make this selector more specific than the single one above, so it wins for
    // nested emphasis.
    out += "\n" + with_selector_suffix(selector, "em em") + " {\n  font-style: italic;\n}";
  }
  return out;
}

std::string subheading_css_rule(std::string_view selector, const SubheadingConfig& subheading,
                                std::string_view font_key, const ElementRuleContext& context) {
  const std::string sel(selector);
  std::string out = sel + " {\n";
  out += "font-family: " + font_stem_to_css_stack(font_key, context.body_css, context.heading_css) + ";\n";
  out += "font-size: " + fixed_f32(subheading.font_size_pt, 1) + "pt;\n";
  out += subheading.italic ? "  font-style: italic;\n" : "  font-style: normal;\n";
  out += subheading.bold ? "  font-weight: 700;\n" : "  font-weight: 400;\n";
  if (subheading.small_caps) out += "  font-variant: small-caps;\n";
  // The alignment is free text from the configuration, unlike the enum of the block styles, so it
  // is checked before it goes into the rule and left out if it fails.
  if (is_plain_css_value(subheading.alignment)) out += "text-align: " + subheading.alignment + ";\n";
  out += "margin-top: " + fixed_f32(subheading.space_above_em, 2) + "em;\n";
  out += "margin-bottom: " + fixed_f32(subheading.space_below_em, 2) + "em;\n";
  out += "text-indent: 0 !important;\n";
  out += "}\n";
  // Any style other than dashed draws a solid line. The same style serves both lines, and
  // currentColor makes them follow the text colour.
  const std::string line = subheading.rule_style == SubheadingRuleStyle::dashed ? "dashed" : "solid";
  if (subheading.rule_above)
    out += sel + " { border-top: 1px " + line + " currentColor; padding-top: 0.3em; }\n";
  if (subheading.rule_below)
    out += sel + " { border-bottom: 1px " + line + " currentColor; padding-bottom: 0.3em; }\n";
  return out;
}

std::string bake_element_css(const ProjectStyleConfig& style, std::string_view body_css,
                             std::string_view heading_css) {
  // The context holds views of the arguments and of the style's accent, so it must not outlive
  // this call.
  const ElementRuleContext context{body_css, heading_css, style.colors.accent};
  const AdvancedElementStyles& elements = style.advanced_elements;
  // The parameter is generic because block styles and subheading styles are different types that
  // share the two font fields.
  auto key = [&](const auto& element) {
    return element_font_key(style, element.font_family, element.custom_font);
  };
  auto list = [&](const auto& element) {
    return element_font_list(style, element.font_family, element.custom_font, context);
  };
  auto rule = [&](std::string_view selector, const ElementStyle& element) {
    return elem_css_rule(selector, element, key(element), context);
  };

  std::string out;
  out += subheading_css_rule("h2.se-subheading, h3.se-subheading, .se-subheading", elements.subheading,
                             key(elements.subheading), context);
  out += subheading_css_rule("h3.se-heading3, .se-heading3", elements.heading3, key(elements.heading3), context);

  out += rule("blockquote", elements.blockquote) + "\n";
  out += "blockquote p, blockquote li { font-family: " + list(elements.blockquote) +
         "; text-indent: 0 !important; margin-bottom: 0.3em; }\n";

  out += rule("p.se-attribution, .se-attribution p", elements.attribution) + "\n";

  const ElementStyle& verse = elements.verse;
  out += elem_css_rule("div.se-verse", verse, key(verse), context, "  white-space: pre-line;") + "\n";
  // A verse style without a line height gets 1.6. The value is then written on the paragraphs and
  // list items themselves, not left to inheritance.
  const float verse_line_height = verse.line_height > 0.0f ? verse.line_height : 1.6f;
  // Here pre-wrap keeps runs of spaces, such as indented lines, which the pre-line of the outer
  // block would collapse. When the block is centred as a whole, its lines are set left explicitly.
  out += "div.se-verse p, div.se-verse li { font-family: " + list(verse) +
         "; text-indent: 0 !important; margin: 0; white-space: pre-wrap; line-height: " +
         fixed_f32(verse_line_height, 2) + "; " +
         (verse.alignment == ElemAlignment::center_block ? "text-align: left; " : "") + "}\n";
  // Only a paragraph after a paragraph, or an item after an item, gets the spacing, so the first
  // one adds no gap. The sibling selector is more specific than the zero margin above and
  // overrides it.
  out += "div.se-verse p + p, div.se-verse li + li { margin-top: " +
         fixed_f32(style.verse_style.block_spacing_em, 2) + "em; }\n";
  out += "@media amzn-kf8 { .se-verse { white-space: normal; } }\n";
  out += "@media amzn-mobi { .se-verse { white-space: normal; margin-left: 1em; } }\n";

  out += rule("div.se-written-note", elements.written_note) + "\n";
  out += "div.se-written-note p, div.se-written-note li { font-family: " + list(elements.written_note) +
         "; text-indent: 0 !important; margin-bottom: 0.3em; }\n";

  const ElementStyle& conversation = elements.conversation;
  out += rule("div.se-conversation", conversation) + "\n";
  // The default of 1.5 is written only when the style sets no line height; written always, it
  // would hide the configured value inherited from the block.
  out += "div.se-conversation p, div.se-conversation li { font-family: " + list(conversation) +
         "; text-indent: 0 !important; margin: 0.25em 0; font-size: 0.95em;" +
         (conversation.line_height > 0.0f ? "" : " line-height: 1.5;") + " }\n";
  // The bubble and name selectors name a class on the paragraph as well, so their side margins
  // override the margin shorthand of the general paragraph rule above.
  out += conversation_bubble_rules(style.conversation);

  out += rule("div.se-inset", elements.inset_block) + "\n";
  out += "div.se-inset p, div.se-inset li { font-family: " + list(elements.inset_block) +
         "; text-indent: 0 !important; margin-bottom: 0.4em; }\n";
  return out;
}

}  // namespace tavlen::epub
