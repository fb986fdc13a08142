// The element functions: the clauses, alignments, fonts and direction rules, each as the lines it
// must produce. The whole sections are in the preamble goldens.
#include "typeset/typst_elements.h"

#include <gtest/gtest.h>

#include <functional>

#include "typeset/tests/typst_cases.h"

namespace tavlen::typeset {

using namespace style;
namespace typst_elements_test {

// A change to the style or the direction, and the texts the element functions must and must not hold.
struct Case {
  const char* name;
  // Receives the direction beside the style because the right-to-left flags are set on
  // TypstDirection, which bake_element_typst takes as an argument of its own.
  std::function<void(ProjectStyleConfig&, TypstDirection&)> change;
  std::vector<std::string> present;
  // Defaults to empty so that a case can end after its present texts.
  std::vector<std::string> absent = {};
};

// Each case starts from the plain block style in all six elements, so it shows only what it changes.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew on each pass, so a change made by one case cannot reach the next. Fields outside
    // the six elements keep the config's defaults, which is where the accent 7a3d00 in the
    // expected texts comes from.
    ProjectStyleConfig style;
    for (ElementStyle* e : {&style.advanced_elements.verse, &style.advanced_elements.attribution,
                            &style.advanced_elements.inset_block, &style.advanced_elements.written_note,
                            &style.advanced_elements.conversation, &style.advanced_elements.blockquote}) {
      *e = ElementStyle{};
    }
    TypstDirection direction;
    c.change(style, direction);
    // The output of all six elements goes in as one string. A case that has to tie a text to one
    // element spells that element's #let line into it.
    testing::expect_texts(bake_element_typst(style, direction), c.present, c.absent);
  }
}

TEST(typst_elements, PlainElementsAndSectionOrder) {
  ProjectStyleConfig style;
  for (ElementStyle* e : {&style.advanced_elements.verse, &style.advanced_elements.attribution, &style.advanced_elements.inset_block,
                          &style.advanced_elements.written_note, &style.advanced_elements.conversation,
                          &style.advanced_elements.blockquote}) {
    *e = ElementStyle{};
  }
  const std::string typst = bake_element_typst(style, {});
  std::string dashes;
  // The heading up to and including the space after "Verse block" is 18 characters, so 61 more
  // make a line of 79.
  for (int i = 0; i < 61; ++i) dashes += "\u2500";
  // The expected text ends with the actual output from the attribution heading on, so the
  // comparison is exact for the verse section alone. Without that heading find returns npos, and
  // substr throws instead of comparing.
  EXPECT_EQ(typst,
            "// \u2500\u2500 Verse block " + dashes +
                "\n"
                "#let verse-block(content) = {\n"
                "  align(left, block(\n"
                "    inset: (left: 0.50em),\n"
                "    above: 1.20em,\n"
                "    below: 1.20em,\n"
                "    )[\n"
                "    #set par(first-line-indent: 0pt, justify: false)\n"
                "    #set par(spacing: 1.00em)\n"
                "    #set text(font: \"EB Garamond\", style: \"normal\", weight: \"regular\", hyphenate: false)\n"
                "    #content\n"
                "  ])\n"
                "}\n"
                "\n" +
                typst.substr(typst.find("// \u2500\u2500 Attribution block")));
  std::vector<std::size_t> at;
  for (const char* name : {"#let verse-block(", "#let attribution-block(", "#let inset-block(", "#let written-note(",
                           "#let conv-block(", "#let conv-received(", "#let conv-sent(", "#let blockquote-block("}) {
    // A missing name gives npos, the largest size_t, which in last place would still count as
    // ascending. The ASSERT therefore stops the test before the order is checked.
    at.push_back(typst.find(name));
    ASSERT_NE(at.back(), std::string::npos) << name;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  // The blockquote comes last and has one bracket more than the verse block: after the block's
  // content and the align call, the final ] closes the pad around them.
  EXPECT_TRUE(typst.ends_with("  ])]\n}\n"));
  // The first size in the output is the 0.80em of the sender's name, so no element ahead of it
  // carries a size clause.
  EXPECT_EQ(typst.find("size: "), typst.find("size: 0.80em)[#smallcaps(name)]")) << "no size clause but the name's";
  // The prefix 7a3d matches the accent both plain (7a3d00) and tinted (7a3d000f). A search for any
  // fill would not do, because the message bubbles have fills of their own.
  EXPECT_EQ(typst.find("fill: rgb(\"7a3d"), std::string::npos);
}

TEST(typst_elements, ClausesAndColours) {
  check({
      {"tinted with the accent",
       [](auto& s, auto&) { s.advanced_elements.blockquote.background_style = ElemBackground::tinted; },
       {"    fill: rgb(\"7a3d000f\"),\n    )["}},
      {"tinted short colour is widened first",
       [](auto& s, auto&) {
         // A tint appends 0f as the alpha pair, so #abc has to become aabbcc first; abc0f would
         // have five digits, a length rgb() does not accept.
         s.advanced_elements.verse.background_style = ElemBackground::tinted;
         s.advanced_elements.verse.background_color = "#abc";
       },
       {"    fill: rgb(\"aabbcc0f\"),\n"}},
      {"filled, unreadable colour takes the accent",
       [](auto& s, auto&) {
         // The word is not a hex colour, so the fill falls back to the accent set below. The
         // absent text proves that the word itself stays out of the markup.
         s.advanced_elements.inset_block.background_style = ElemBackground::filled;
         s.advanced_elements.inset_block.background_color = "transparent";
         s.colors.accent = "#224466";
       },
       {"    fill: rgb(\"224466\"),\n"}, {"transparent"}},
      {"unreadable accent takes the new style's",
       [](auto& s, auto&) {
         // Two fallbacks in a row: the border has no colour of its own and the accent is empty,
         // which leaves the default 7a3d00.
         s.advanced_elements.inset_block.border_style = ElemBorderStyle::solid;
         s.colors.accent = "";
       },
       {"    stroke: 1.0pt + rgb(\"7a3d00\"),\n"}},
      {"each border kind, radius",
       [](auto& s, auto&) {
         // Each border kind sits on a different element, so one bake shows all four.
         auto& ae = s.advanced_elements;
         ae.verse.border_style = ElemBorderStyle::left;
         ae.attribution.border_style = ElemBorderStyle::solid;
         ae.inset_block.border_style = ElemBorderStyle::dashed;
         // Stroke widths print with one decimal, so 0.75 appears as 0.8pt.
         ae.inset_block.border_width = 0.75f;
         ae.written_note.border_style = ElemBorderStyle::dotted;
         // A plain colour keeps its short form, 123; widening to six digits belongs to the tint.
         ae.written_note.border_color = "#123";
         ae.written_note.border_radius = 4.0f;
       },
       {"    stroke: (left: 1.0pt + rgb(\"7a3d00\")),\n    )[",
        "    stroke: 1.0pt + rgb(\"7a3d00\"),\n    )[",
        "    stroke: (paint: rgb(\"7a3d00\"), thickness: 0.8pt, dash: \"dashed\"),\n    )[",
        "    stroke: (paint: rgb(\"123\"), thickness: 1.0pt, dash: \"dotted\"),\n    radius: 4.0pt,\n    )["}},
      {"left border in a right-to-left book",
       [](auto& s, auto& d) {
         // The inset moves along with the border: both name the side where a line starts, which is
         // the right in a right-to-left book.
         s.advanced_elements.verse.border_style = ElemBorderStyle::left;
         d.rtl_book = true;
       },
       {"    inset: (right: 0.50em),\n", "    stroke: (right: 1.0pt + rgb(\"7a3d00\")),\n"}},
      {"conversation clauses end with a space",
       [](auto& s, auto&) {
         // The conversation block is written on one line with ", " after each clause, so the last
         // one leaves a space before the closing bracket.
         s.advanced_elements.conversation.background_style = ElemBackground::filled;
         s.advanced_elements.conversation.border_style = ElemBorderStyle::solid;
         s.advanced_elements.conversation.border_radius = 3.0f;
       },
       {"inset: 0.50em, fill: rgb(\"7a3d00\"), stroke: 1.0pt + rgb(\"7a3d00\"), radius: 3.0pt, )[\n  #content\n]"}},
      {"bubble colours, unreadable ones take the new style's",
       [](auto& s, auto&) { s.conversation.sent_bg = "grey"; },
       {"fill: rgb(\"ebebeb\"))[#set par", "fill: rgb(\"d7d7d7\"))[#set align(right)"}},
  });
}

// The size clause depends on the multiplier itself and not on its printed form: 1.0005 lies within
// a thousandth of 1 and writes none, while 1.002 writes one that reads 1.00em.
TEST(typst_elements, FontsAndText) {
  check({
      {"multiplier within a thousandth", [](auto& s, auto&) { s.advanced_elements.verse.font_size_multiplier = 1.0005f; },
       {"    #set par(spacing: 1.00em)\n    #set text(font: \"EB Garamond\", style: \"normal\", weight: \"regular\", hyphenate: false)"}},
      {"multiplier beyond", [](auto& s, auto&) { s.advanced_elements.verse.font_size_multiplier = 1.002f; },
       {"weight: \"regular\", size: 1.00em, hyphenate: false)"}},
      {"italic, bold, small capitals",
       [](auto& s, auto&) {
         auto& a = s.advanced_elements.attribution;
         a = ElementStyle{};
         // Italic and bold become arguments of the text rule, but small capitals wrap the content
         // in a call.
         a.italic = a.bold = a.small_caps = true;
       },
       {"style: \"italic\", weight: \"bold\", hyphenate: false)\n    #smallcaps[#content]\n  ])"}},
      {"custom: with no matching font is the body",
       [](auto& s, auto&) { s.advanced_elements.verse.font_family = "custom:x"; },
       {"#set text(font: \"EB Garamond\", style: \"normal\""}},
      {"custom: matching the installed heading font is the display family",
       [](auto& s, auto&) {
         // Both fonts carry the id x, so this also fixes the precedence: the heading font wins
         // over the element's own "Other".
         s.custom_header_font = CustomFontSpec{"x", "Ex Display"};
         s.advanced_elements.verse.font_family = "custom:x";
         s.advanced_elements.verse.custom_font = CustomFontSpec{"x", "Other"};
       },
       {"#set text(font: \"Ex Display\", style: \"normal\""}},
      {"custom: with the element's own font, escaped",
       [](auto& s, auto&) {
         // An unescaped quote in the family name would end the Typst string early.
         s.advanced_elements.inset_block.font_family = "custom:own";
         s.advanced_elements.inset_block.custom_font = CustomFontSpec{"own", "Own \"Face\""};
       },
       {"#set text(font: \"Own \\\"Face\\\"\", style:"}},
      {"sans, display and a built-in stem",
       [](auto& s, auto&) {
         // Lora is set as the heading font so that "display" gives a family different from the
         // ones "sans" and "cinzel" give.
         s.header_font = header_font(BodyFont::lora);
         s.advanced_elements.verse.font_family = "sans";
         s.advanced_elements.attribution.font_family = "display";
         s.advanced_elements.inset_block.font_family = "cinzel";
       },
       {"#set text(font: \"Arimo\", style:", "#set text(font: \"Lora\", style:", "#set text(font: \"Cinzel\", style:"}},
  });
}

TEST(typst_elements, AlignmentWidthsAndLeading) {
  check({
      {"justified", [](auto& s, auto&) { s.advanced_elements.inset_block.alignment = ElemAlignment::justified; },
       {"#let inset-block(content) = {\n  align(left, block(\n", "    #set par(first-line-indent: 0pt, justify: true)"}},
      {"right aligned with right-to-left handling",
       [](auto& s, auto& d) {
         // With rtl_active, right is written as end, which Typst resolves by the text direction.
         s.advanced_elements.written_note.alignment = ElemAlignment::right;
         d.rtl_active = true;
       },
       {"#let written-note(content) = {\n  align(end, block(\n", "align(start, block(width: 80%"}},
      {"centred blocks round their width",
       [](auto& s, auto&) {
         // Widths round to a whole percent, 80.4 to 80 and 80.6 to 81, where cutting off the
         // decimals would give 80 twice. The block is centred while its text stays left aligned,
         // and the blockquote drops its side padding.
         s.advanced_elements.verse.alignment = ElemAlignment::center_block;
         s.advanced_elements.verse.width_percent = 80.4f;
         s.advanced_elements.blockquote.alignment = ElemAlignment::center_block;
         s.advanced_elements.blockquote.width_percent = 80.6f;
         s.advanced_elements.attribution.alignment = ElemAlignment::center_block;
       },
       {"  align(center, block(\n    width: 80%,\n    inset: 0.50em,\n", "    )[\n    #set align(left)\n",
        "#let blockquote-block(content) = {\n  align(center, block(\n    width: 81%,\n",
        "  align(center, block(\n    width: 75%,\n    above:"},
       {"pad(left"}},
      {"element leading, indented and block paragraphs",
       [](auto& s, auto&) {
         // The leading is the line height less one: 1.5 gives 0.50em, 1.4 gives 0.40em and 1.3
         // gives 0.30em.
         s.advanced_elements.verse.line_height = 1.5f;
         s.advanced_elements.inset_block.line_height = 1.4f;
         s.advanced_elements.conversation.line_height = 1.3f;
         // Block paragraphs keep a spacing of 1.00em whatever the leading. In the next case,
         // without this setting, a line height of 1.25 gives 0.25em for both.
         s.body_text.para_style = ParaStyle::block;
       },
       {"    #set par(leading: 0.50em, spacing: 1.00em)\n    #set text(",
        "    #set par(leading: 0.40em, spacing: 1.00em)\n      #set text(", "  #set par(leading: 0.30em)\n  #content"}},
      {"indented paragraphs space at the leading",
       [](auto& s, auto&) { s.advanced_elements.written_note.line_height = 1.25f; },
       {"#set par(leading: 0.25em, spacing: 0.25em)\n      #set text("}},
      {"right-to-left blockquote exchanges its side margins",
       [](auto& s, auto& d) {
         // Typst's left and right are fixed sides, so the margins are exchanged before they are
         // written. The align(left) stays, because rtl_active is not set.
         s.advanced_elements.blockquote.margin_left_em = 2.0f;
         s.advanced_elements.blockquote.margin_right_em = 0.0f;
         d.rtl_book = true;
       },
       {"  pad(left: 0.00em, right: 2.00em)[#align(left, block("}},
      {"messages keep their fixed spacing and the book's sides",
       [](auto& s, auto& d) {
         // The margin of 3 reaches the space above the whole conversation, while each message
         // keeps its 0.6em.
         s.advanced_elements.conversation.margin_top = 3.0f;
         d.rtl_book = true;
         d.rtl_active = true;
       },
       {"breakable: name == \"\", above: 0.6em, below: 0.25em, {", "align(start)[#text(size: 0.80em)[#smallcaps(name)]]",
        "radius: (top-right: 0pt, top-left: 9.0pt, bottom-right: 9.0pt, bottom-left: 9.0pt)",
        "radius: (top-right: 9.0pt, top-left: 0pt,", "[#set align(end)\n", "#let conv-block(content) = block(width: 100%, above: 3.00em,"}},
  });
}

}  // namespace typst_elements_test
}  // namespace tavlen::typeset
