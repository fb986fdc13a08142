// The right-to-left adaptation of style sheets: mirrored rules and the Arabic fallback family.
#include "bookparts/css_sheet.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"

using namespace tavlen::bookparts;

namespace {

TEST(MirroredCss, SwapsSidesOfTheRulesThatHaveThem) {
  // The sheet mixes rules that need mirroring with ones that must yield nothing: a commented rule,
  // a rule spelled inside a string, symmetric or centred values, @font-face and @keyframes.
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
  // Each moved side also resets the side it left: margin and padding to 0, border to none, left to
  // auto, with !important kept on both. The four-value margin 0 0 0.2em 1.5em has right 0 and left
  // 1.5em, which change places. In .both the equal margins cancel out and only clear remains. html
  // takes the class itself, since it has no ancestor to carry it.
  EXPECT_EQ(rtl::mirrored_css(sheet),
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
  EXPECT_EQ(rtl::mirrored_css("p { margin: 1em; margin-left: 2em }"),
            ".se-rtl p { margin-left: 1em; margin-right: 2em; }\n");
  // Here the later shorthand overrides the 2em, so both sides are 1em and there is nothing to
  // mirror.
  EXPECT_EQ(rtl::mirrored_css("p { margin-left: 2em; margin: 1em }"), "");
}

TEST(MirroredCss, BrokenSheetsNeitherFailNorLeak) {
  // Broken input is recovered from as CSS does it: an open block runs to the end of the sheet,
  // stray closing braces are passed over, an unclosed string stops at the line break, and an
  // unclosed comment swallows the rest. A nested rule is left out while its parent's own
  // declaration is still mirrored.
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
  for (const auto& c : cases) EXPECT_EQ(rtl::mirrored_css(c.sheet), c.mirrored) << c.sheet;
}

TEST(ArabicFallback, GoesBeforeTheGenericFamilyOfEveryList) {
  // The generic name is matched in any case, and a list without one gets the family at its end.
  // The comma inside "A, B" does not split the list. Lists with inherit or var(), or that already
  // name the family in any case, stay unchanged, as do @font-face, comments and strings.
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
  for (const auto& c : cases) EXPECT_EQ(rtl::with_arabic_fallback(c.sheet), c.expected) << c.sheet;
}

TEST(StyleRules, ListsRulesWithTheirGroups) {
  auto rules = css::style_rules(
      "a /* x */ , b { color: red; }\n@supports (display: grid) { @media print { c { d: e } } }");
  ASSERT_EQ(rules.size(), 2u);
  // Only the comment is cut out of the selector; the spaces on both sides of it remain, hence two
  // before the comma.
  EXPECT_EQ(rules[0].selector, "a  , b");
  EXPECT_TRUE(rules[0].groups.empty());
  ASSERT_EQ(rules[0].declarations.size(), 1u);
  EXPECT_EQ(rules[0].declarations[0].property, "color");
  EXPECT_EQ(rules[1].selector, "c");
  // The enclosing at-rules are listed from the outermost inward.
  EXPECT_EQ(rules[1].groups, (std::vector<std::string>{"@supports (display: grid)", "@media print"}));
}

}  // namespace
