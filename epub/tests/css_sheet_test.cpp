// The right-to-left adaptation of style sheets and blocks: mirrored rules, the Arabic fallback
// family, the list numbering of the digit style and the direction marks of rendered blocks.
#include "epub/css_sheet.h"

#include <gtest/gtest.h>

#include "epub/rtl_marks.h"
#include "epub/rtl_marks.h"

using namespace tavlen::epub;

namespace {

// Holds the mirrored sheet to only the declarations that change sides, each selector scoped under
// the se-rtl class. The string in h1::before contains a brace and a float that must stay text. The
// .centered rule is the same from both sides, so it yields nothing, and the @font-face and
// @keyframes blocks are left out.
TEST(MirroredCss, SwapsSidesOfTheRulesThatHaveThem) {
  const char* sheet = R"(/* a { margin-left: 1em } */
p.index-entry { margin: 0 0 0.2em 1.5em; text-align: left; }
blockquote { margin-left: 2em; padding-right: 1em !important; }
h1::before { content: "left; } p { float: left"; float: left; }
.centered, .also { text-align: center; margin: 0 auto; border: 1px solid; }
@media print { .side, a:is(.x, .y) { left: 0; border-left: 1px solid red; } }
@font-face { font-family: 'X'; src: url('x.ttf'); margin-left: 1em; }
@keyframes slide { from { left: 0; } }
html { padding-left: 3px }
.both { margin-left: 1em; margin-right: 1em; clear: right; }
)";
  // The four-value margin 0 0 0.2em 1.5em has right 0 and left 1.5em, so they trade places, while
  // top and bottom are not repeated. A side set alone, such as margin-left: 2em, also needs a
  // reset to 0 on its old side, or the original rule would still indent it; left resets to auto.
  // The html selector carries the class itself, since no ancestor could. In .both the equal
  // margins cancel and only clear remains.
  EXPECT_EQ(mirrored_css(sheet),
            ".se-rtl p.index-entry { margin-left: 0; margin-right: 1.5em; text-align: right; }\n"
            ".se-rtl blockquote { margin-left: 0; margin-right: 2em; "
            "padding-left: 1em !important; padding-right: 0 !important; }\n"
            ".se-rtl h1::before { float: right; }\n"
            "@media print { .se-rtl .side, .se-rtl a:is(.x, .y) { border-left: none; "
            "border-right: 1px solid red; left: auto; right: 0; } }\n"
            "html.se-rtl { padding-left: 0; padding-right: 3px; }\n"
            ".se-rtl .both { clear: left; }\n");
}

TEST(MirroredCss, ShorthandThenSideResolvesBothSides) {
  // The shorthand's right side must move to the left, not be reset.
  EXPECT_EQ(mirrored_css("p { margin: 1em; margin-left: 2em }"),
            ".se-rtl p { margin-left: 1em; margin-right: 2em; }\n");
  // In the other order the shorthand overrides the earlier side, so both sides end at 1em and
  // there is nothing to mirror.
  EXPECT_EQ(mirrored_css("p { margin-left: 2em; margin: 1em }"), "");
}

// Damaged input still gives the rules that can be read: an open block ends with the text, a stray
// brace is skipped, and an unclosed string stops at the newline so the float after it counts. An
// unclosed comment swallows the rest, and a nested rule is not mirrored.
TEST(MirroredCss, BrokenSheetsNeitherFailNorLeak) {
  struct Case {
    const char* sheet;
    const char* mirrored;
  } cases[] = {
      {"p { margin-left: 1em", ".se-rtl p { margin-left: 0; margin-right: 1em; }\n"},
      {"} } p { float: left }", ".se-rtl p { float: right; }\n"},
      {"@import url('a.css'); p { float: right }", ".se-rtl p { float: left; }\n"},
      {"p { content: 'unclosed\n; float: left }", ".se-rtl p { float: right; }\n"},
      {"/* unclosed p { float: left }", ""},
      {"p { float: left; &:hover { float: right } }", ".se-rtl p { float: right; }\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mirrored_css(c.sheet), c.mirrored) << c.sheet;
}

// A list without a generic family gets the fallback at its end, and !important stays last. Lists
// that inherit, use var() or already name the family in any letter case stay unchanged, as do
// @font-face blocks, comments and strings.
TEST(ArabicFallback, GoesBeforeTheGenericFamilyOfEveryList) {
  struct Case {
    const char* sheet;
    const char* expected;
  } cases[] = {
      {"p { font-family: 'Lora', serif; }", "p { font-family: 'Lora', 'Amiri', serif; }"},
      {"h1{font-family:Impact, sans-serif !important}",
       "h1{font-family:Impact, 'Amiri', sans-serif !important}"},
      {"p { font-family: 'My Font'; }", "p { font-family: 'My Font', 'Amiri'; }"},
      {"p { font-family: \"A, B\", Georgia, SERIF }", "p { font-family: \"A, B\", Georgia, 'Amiri', SERIF }"},
      {"@media print { p { font-family: serif } }",
       "@media print { p { font-family: 'Amiri', serif } }"},
      {"/* font-family: serif */ p{color:red}", "/* font-family: serif */ p{color:red}"},
      {"p { font-family: inherit; }", "p { font-family: inherit; }"},
      {"p { font-family: var(--body), serif; }", "p { font-family: var(--body), serif; }"},
      {"p { font-family: amiri, serif; }", "p { font-family: amiri, serif; }"},
      {"@font-face { font-family: 'Lora'; src: url(a.ttf); }",
       "@font-face { font-family: 'Lora'; src: url(a.ttf); }"},
      {"p::before { content: 'font-family: serif'; }", "p::before { content: 'font-family: serif'; }"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_arabic_fallback(c.sheet), c.expected) << c.sheet;
}

TEST(StyleRules, ListsRulesWithTheirGroups) {
  auto rules = css::style_rules(
      "a /* x */ , b { color: red; }\n@supports (display: grid) { @media print { c { d: e } } }");
  // Stops the test here on a wrong count, because the lines below index into the vector.
  ASSERT_EQ(rules.size(), 2u);
  // Only the comment is removed, so the spaces on both sides of it remain.
  EXPECT_EQ(rules[0].selector, "a  , b");
  EXPECT_TRUE(rules[0].groups.empty());
  ASSERT_EQ(rules[0].declarations.size(), 1u);
  EXPECT_EQ(rules[0].declarations[0].property, "color");
  EXPECT_EQ(rules[1].selector, "c");
  // Groups run from the outermost to the innermost.
  EXPECT_EQ(rules[1].groups, (std::vector<std::string>{"@supports (display: grid)", "@media print"}));
}

// An existing attribute is changed in place and a missing one is appended, dir before class; a
// class already present is not doubled. Tags inside comments or CDATA do not count as the first,
// nor does a quoted > end a tag.
TEST(RtlXhtml, MarkAddsDirectionAndClassToTheFirstStartTag) {
  struct Case {
    const char* xhtml;
    // Without a direction the block comes back unchanged.
    std::optional<tavlen::bookparts::rtl::Dir> dir;
    const char* marked;
  } cases[] = {
      {"<p>x</p>", tavlen::bookparts::rtl::Dir::Rtl, R"(<p dir="rtl" class="se-rtl">x</p>)"},
      {"\n<p class=\"se-indent\">x</p>", tavlen::bookparts::rtl::Dir::Ltr,
       "\n<p class=\"se-indent se-ltr\" dir=\"ltr\">x</p>"},
      {"<!-- <b> --><br/>", tavlen::bookparts::rtl::Dir::Rtl, R"(<!-- <b> --><br dir="rtl" class="se-rtl"/>)"},
      {"<p dir='ltr' class=se-x>y</p>", tavlen::bookparts::rtl::Dir::Rtl, R"(<p dir="rtl" class="se-x se-rtl">y</p>)"},
      {R"(<h2 class="se-rtl">t</h2>)", tavlen::bookparts::rtl::Dir::Rtl, R"(<h2 class="se-rtl" dir="rtl">t</h2>)"},
      {R"(<div title="a > b"><p>z</p></div>)", tavlen::bookparts::rtl::Dir::Rtl,
       R"(<div title="a > b" dir="rtl" class="se-rtl"><p>z</p></div>)"},
      {"<![CDATA[<i>]]><p>x</p>", tavlen::bookparts::rtl::Dir::Ltr, R"(<![CDATA[<i>]]><p dir="ltr" class="se-ltr">x</p>)"},
      {"<!-- never closed <p>", tavlen::bookparts::rtl::Dir::Rtl, "<!-- never closed <p>"},
      {"<p>x</p>", std::nullopt, "<p>x</p>"},
      {"text without tags", tavlen::bookparts::rtl::Dir::Rtl, "text without tags"},
      {"<p class=\"unclosed>", tavlen::bookparts::rtl::Dir::Rtl, "<p class=\"unclosed>"},
  };
  for (const auto& c : cases) EXPECT_EQ(mark_xhtml(c.xhtml, c.dir), c.marked) << c.xhtml;
}

TEST(RtlCss, ArabicFontFaces) {
  // The family name must match the one the fallback inserts, or the added name would not select
  // these faces.
  EXPECT_EQ(arabic_font_faces(),
            "@font-face { font-family: 'Amiri'; font-weight: 400; font-style: normal; "
            "src: url('../fonts/amiri-regular.ttf'); }\n"
            "@font-face { font-family: 'Amiri'; font-weight: 700; font-style: normal; "
            "src: url('../fonts/amiri-bold.ttf'); }\n");
}

TEST(RtlCss, ListNumberingFollowsTheDigitStyle) {
  using tavlen::style::NumberDigits;
  struct Case {
    NumberDigits digits;
    // Empty for western digits, since ordered lists already number in decimal by default.
    const char* list_rule;
  } cases[] = {
      {NumberDigits::western, ""},
      {NumberDigits::arabic, "ol { list-style-type: arabic-indic; }"},
      {NumberDigits::persian, "ol { list-style-type: persian; }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list_css(tavlen::bookparts::rtl::digit_style(c.digits, "ar")), c.list_rule);
  }
}

}  // namespace
