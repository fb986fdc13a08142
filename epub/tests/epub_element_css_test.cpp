// Element rules of the e-book sheet: font keys, block-style rules with their emphasis rules, and
// subheading rules with their rule lines.
#include "epub/epub_element_css.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlen::epub {

using namespace style;
namespace {

// The two font stacks and the accent differ, so an expected rule shows which of them was used: key
// "body" gives the EB Garamond stack and "display" the Lora one. The accent #7a3d00 also appears
// as rgba(122,61,0,...), because 0x7a is 122 and 0x3d is 61.
const ElementRuleContext kContext{"'EB Garamond', serif", "'Lora', serif", "#7a3d00"};

// The declaration lines of a plain left-aligned style, with `middle` standing where the numbered
// declarations between the weight and the margins go.
std::string plain_rule(const std::string& middle) {
  // The numbers are those of a default ElementStyle, so changing a default for margin, padding,
  // weight or alignment changes this text too. `middle` has to bring its own two-space indent and
  // closing newline; an empty string gives the rule of an untouched element.
  return "x {\n  font-family: 'EB Garamond', serif;\n  font-style: normal;\n  font-weight: 400;\n" + middle +
         "  margin-top: 1.20em;\n  margin-bottom: 1.20em;\n  padding: 0.50em;\n  text-align: left;\n"
         "  text-indent: 0 !important;\n}";
}

// A tie of 19.5 gives 20 whether halves go up or to even, so this row does not settle which is
// used. Negative values and NaN both have to end at 0; converting a NaN straight to an integer is
// undefined in C++, so it must be caught before the cast.
TEST(epub_element_css, RoundedNonNegative) {
  EXPECT_EQ(rounded_non_negative(19.5f), 20);
  EXPECT_EQ(rounded_non_negative(12.0f), 12);
  EXPECT_EQ(rounded_non_negative(-20.0f), 0);
  EXPECT_EQ(rounded_non_negative(std::nanf("")), 0);
}

TEST(epub_element_css, FontKeys) {
  ProjectStyleConfig style;
  style.custom_body_font = CustomFontSpec{"mybody", "My Body"};
  style.custom_header_font = CustomFontSpec{"myhead", "My Head"};
  // The stem "own" follows "custom:" in no row, so a result of "Own Face" shows that the element's
  // font is taken without comparing stems.
  const CustomFontSpec own{"own", "Own Face"};
  struct Case {
    const char* family;
    std::optional<CustomFontSpec> custom;
    const char* key;
  };
  // The rows fix an order of choice for the "custom:" prefix: the project's body font, its heading
  // font, the element's own font, then "body". A family without that prefix comes back unchanged,
  // even when the element carries a font, as the "display" row shows.
  const Case cases[] = {
      {"body", std::nullopt, "body"},
      {"display", own, "display"},
      {"lora", std::nullopt, "lora"},
      {"Some Installed Family", std::nullopt, "Some Installed Family"},
      {"custom:mybody", own, "body"},       // the custom body font, whatever the element holds
      {"custom:myhead", own, "display"},    // the custom heading font, even with a font of its own
      {"custom:other", own, "Own Face"},    // the element's own font, whatever its stem
      {"custom:other", std::nullopt, "body"},
      {"Custom:mybody", std::nullopt, "Custom:mybody"},  // the prefix is case-sensitive
  };
  // The message prints just the family, and "custom:other" stands in two rows; the expected key
  // tells them apart.
  for (const Case& c : cases) EXPECT_EQ(element_font_key(style, c.family, c.custom), c.key) << c.family;
}

TEST(epub_element_css, RuleDeclarations) {
  struct Case {
    const char* name;
    // A plain function pointer takes the lambdas of the table only while they capture nothing.
    void (*change)(ElementStyle&);
    // The whole rule is compared, so the order of declarations, the spacing and the number of
    // decimals are all part of what is tested.
    std::string rule;
  };
  // The two size rows sit on either side of the 0.001 threshold. 1.0005 is 0.0005 away from 1 and
  // writes no font-size, while 1.002 is 0.002 away and is written, though two decimals turn it
  // into 1.00em.
  const Case cases[] = {
      {"plain", [](ElementStyle&) {}, plain_rule("")},
      {"size within 0.001 of 1", [](ElementStyle& e) { e.font_size_multiplier = 1.0005f; }, plain_rule("")},
      {"size 1.002", [](ElementStyle& e) { e.font_size_multiplier = 1.002f; },
       "x {\n  font-family: 'EB Garamond', serif;\n  font-size: 1.00em;\n  font-style: normal;\n  font-weight: 400;\n"
       "  margin-top: 1.20em;\n  margin-bottom: 1.20em;\n  padding: 0.50em;\n  text-align: left;\n"
       "  text-indent: 0 !important;\n}"},
      {"line height", [](ElementStyle& e) { e.line_height = 1.6f; }, plain_rule("  line-height: 1.60;\n")},
      {"small caps and bold",
       [](ElementStyle& e) {
         e.small_caps = true;
         e.bold = true;
       },
       "x {\n  font-family: 'EB Garamond', serif;\n  font-style: normal;\n  font-weight: 700;\n"
       "  font-variant: small-caps;\n  margin-top: 1.20em;\n  margin-bottom: 1.20em;\n  padding: 0.50em;\n"
       "  text-align: left;\n  text-indent: 0 !important;\n}"},
      {"tinted in the accent", [](ElementStyle& e) { e.background_style = ElemBackground::tinted; },
       plain_rule("  background: rgba(122,61,0,0.06);\n")},
      {"filled in its own colour",
       [](ElementStyle& e) {
         // Filled writes the colour at opacity 1.00 where tinted uses 0.06. The element's own
         // colour takes the place of the accent: #102030 becomes 16,32,48.
         e.background_style = ElemBackground::filled;
         e.background_color = "#102030";
       },
       plain_rule("  background: rgba(16,32,48,1.00);\n")},
      {"left border, tie to even",
       [](ElementStyle& e) {
         e.border_style = ElemBorderStyle::left;
         // 1.25 is exact in binary, so it is a true tie at one decimal and goes to the even digit,
         // 1.2. Rounding halves up would give 1.3pt.
         e.border_width = 1.25f;
       },
       plain_rule("  border-left: 1.2pt solid #7a3d00;\n")},
      {"dashed border and radius 2.5",
       [](ElementStyle& e) {
         e.border_style = ElemBorderStyle::dashed;
         e.border_color = "#000";
         // 2.5 becomes 2px here and 3.5 becomes 4px in the next row. Together they pin ties to
         // even, since rounding halves up would give 3px and 4px.
         e.border_radius = 2.5f;
       },
       plain_rule("  border: 1.0pt dashed #000;\n  border-radius: 2px;\n")},
      {"dotted border and radius 3.5",
       [](ElementStyle& e) {
         // No border colour is set, so the line takes the accent; the dashed row above has its own
         // colour and keeps the short form #000 as stored.
         e.border_style = ElemBorderStyle::dotted;
         e.border_radius = 3.5f;
       },
       plain_rule("  border: 1.0pt dotted #7a3d00;\n  border-radius: 4px;\n")},
      {"a border colour that would close the rule is left out",
       [](ElementStyle& e) {
         e.border_style = ElemBorderStyle::solid;
         // The unusable colour drops the whole border declaration. It is not replaced by the
         // accent, so the result equals the plain rule.
         e.border_color = "red; } @import url(http://t/x.css); p {";
       },
       plain_rule("")},
  };
  for (const Case& c : cases) {
    // A new element for each row keeps one row's changes out of the next.
    ElementStyle element;
    c.change(element);
    EXPECT_EQ(elem_css_rule("x", element, "body", kContext), c.rule) << c.name;
  }
}

TEST(epub_element_css, MarginsAndAlignment) {
  ElementStyle element;
  element.margin_left_em = 1.0f;
  element.margin_right_em = 0.5f;
  // Zero padding writes no padding line at all, and the side margins appear only in this test's
  // rules because the default element has none to write.
  element.padding_internal = 0.0f;
  element.alignment = ElemAlignment::justified;
  // The key "sans" gives a fixed Arial stack that comes from neither font of the context.
  EXPECT_EQ(elem_css_rule("x", element, "sans", kContext),
            "x {\n  font-family: Arial, Helvetica, sans-serif;\n  font-style: normal;\n  font-weight: 400;\n"
            "  margin-top: 1.20em;\n  margin-bottom: 1.20em;\n  margin-left: 1.00em;\n  margin-right: 0.50em;\n"
            "  text-align: justify;\n  text-indent: 0 !important;\n}");
  // A centred block: maximum width and auto side margins after the stored ones, no alignment.
  element.alignment = ElemAlignment::center_block;
  element.width_percent = 75.0f;
  // The stored side margins stay in the rule, but the later `auto` declarations win because CSS
  // takes the last of two equal declarations. The order therefore matters: with the stored margins
  // last, the block would no longer be centred.
  EXPECT_EQ(elem_css_rule("x", element, "display", kContext),
            "x {\n  font-family: 'Lora', serif;\n  font-style: normal;\n  font-weight: 400;\n"
            "  margin-top: 1.20em;\n  margin-bottom: 1.20em;\n  margin-left: 1.00em;\n  margin-right: 0.50em;\n"
            "  max-width: 75%;\n  margin-left: auto;\n  margin-right: auto;\n  text-indent: 0 !important;\n}");
}

// Inside an italic block, emphasis has to turn upright to stand out, and emphasis within emphasis
// turns italic again. That is why an italic element yields three rules instead of one.
TEST(epub_element_css, ItalicAddsEmphasisRules) {
  ElementStyle element;
  element.italic = true;
  element.padding_internal = 0.0f;
  // The suffix has to reach both selectors of the list. If it were added only at the end, the
  // upright rule would also match p.se-attribution itself and undo the italic of the whole
  // paragraph.
  EXPECT_EQ(elem_css_rule("p.se-attribution, .se-attribution p", element, "body", kContext),
            "p.se-attribution, .se-attribution p {\n  font-family: 'EB Garamond', serif;\n  font-style: italic;\n"
            "  font-weight: 400;\n  margin-top: 1.20em;\n  margin-bottom: 1.20em;\n  text-align: left;\n"
            "  text-indent: 0 !important;\n}\n"
            "p.se-attribution em, .se-attribution p em {\n  font-style: normal;\n}\n"
            "p.se-attribution em em, .se-attribution p em em {\n  font-style: italic;\n}");
}

TEST(epub_element_css, SelectorSuffix) {
  EXPECT_EQ(with_selector_suffix("blockquote", "em"), "blockquote em");
  // The list is split at its commas, each part is trimmed, and the parts are joined again with a
  // comma and one space, so uneven spacing in the input does not show in the output.
  EXPECT_EQ(with_selector_suffix(" a ,b,  c  ", "em em"), "a em em, b em em, c em em");
}

TEST(epub_element_css, DefaultBlockquoteAndVerse) {
  const ProjectStyleConfig style;
  // The accent is read from the default style, so the blockquote's border colour below follows
  // that default rather than kContext.
  const ElementRuleContext context{"'EB Garamond', serif", "'EB Garamond', serif", style.colors.accent};
  const ElementStyle& quote = style.advanced_elements.blockquote;
  EXPECT_EQ(elem_css_rule("blockquote", quote, "body", context),
            "blockquote {\n  font-family: 'EB Garamond', serif;\n  font-size: 0.95em;\n  font-style: italic;\n"
            "  font-weight: 400;\n  border-left: 3.0pt solid #7a3d00;\n  margin-top: 1.40em;\n"
            "  margin-bottom: 1.40em;\n  padding: 0.70em;\n  text-align: left;\n  text-indent: 0 !important;\n}\n"
            "blockquote em {\n  font-style: normal;\n}\nblockquote em em {\n  font-style: italic;\n}");
  const ElementStyle& verse = style.advanced_elements.verse;
  // The last argument is extra declaration text placed just before the closing brace. The caller
  // supplies its indent but no newline. Verse is not italic by default, so no emphasis rules
  // follow.
  EXPECT_EQ(elem_css_rule("div.se-verse", verse, "body", context, "  white-space: pre-line;"),
            "div.se-verse {\n  font-family: 'EB Garamond', serif;\n  font-style: normal;\n  font-weight: 400;\n"
            "  line-height: 1.60;\n  margin-top: 1.40em;\n  margin-bottom: 1.40em;\n  padding: 0.50em;\n"
            "  max-width: 75%;\n  margin-left: auto;\n  margin-right: auto;\n  text-indent: 0 !important;\n"
            "  white-space: pre-line;\n}");
}

TEST(epub_element_css, SubheadingRules) {
  SubheadingConfig sub;
  const std::string body =
      "h {\nfont-family: 'Lora', serif;\nfont-size: 13.0pt;\n  font-style: normal;\n  font-weight: 700;\n"
      "text-align: left;\nmargin-top: 1.40em;\nmargin-bottom: 0.40em;\ntext-indent: 0 !important;\n}\n";
  // The mixed indentation is part of the expected text. Unlike elem_css_rule, this rule ends with
  // a newline, so the rule lines can be appended directly.
  EXPECT_EQ(subheading_css_rule("h", sub, "display", kContext), body);

  // Each rule line is a separate CSS rule after the main one, with the line above written before
  // the line below. The main rule stays as it was.
  sub.rule_above = sub.rule_below = true;
  sub.rule_style = SubheadingRuleStyle::dashed;
  EXPECT_EQ(subheading_css_rule("h", sub, "display", kContext),
            body + "h { border-top: 1px dashed currentColor; padding-top: 0.3em; }\n"
                   "h { border-bottom: 1px dashed currentColor; padding-bottom: 0.3em; }\n");

  // `sub` carries its settings from step to step: rule_below is still true here, so one bottom
  // border remains.
  sub.rule_above = false;
  sub.rule_style = SubheadingRuleStyle::solid;
  sub.italic = true;
  sub.small_caps = true;
  sub.alignment = "Centre";  // odd but harmless: written as stored
  // The selector list is repeated whole for the border rule. An italic subheading gets no emphasis
  // rules, in contrast to an italic element.
  EXPECT_EQ(subheading_css_rule("a, b", sub, "body", kContext),
            "a, b {\nfont-family: 'EB Garamond', serif;\nfont-size: 13.0pt;\n  font-style: italic;\n"
            "  font-weight: 700;\n  font-variant: small-caps;\ntext-align: Centre;\nmargin-top: 1.40em;\n"
            "margin-bottom: 0.40em;\ntext-indent: 0 !important;\n}\n"
            "a, b { border-bottom: 1px solid currentColor; padding-bottom: 0.3em; }\n");

  // A value that could close the rule drops the text-align declaration altogether, where the odd
  // but harmless "Centre" was kept.
  sub.alignment = "left; } body { display: none";
  EXPECT_EQ(subheading_css_rule("h", sub, "body", kContext).find("text-align"), std::string::npos);
}

}  // namespace
}  // namespace tavlen::epub
