// Font references: the stem table and the Typst and CSS names of a font reference.
#include "style/font_refs.h"

#include <gtest/gtest.h>

namespace tavlen::style {
namespace {

TEST(style_json, FontStemsAreTheirFileStemsAndLookUpExactly) {
  const auto& families = body_font_families();
  ASSERT_EQ(families.size(), 29u);
  // `amiri` stands after `crimsonpro` in the table, outside the alphabetical order, so sorting the
  // entries by stem would fail here.
  EXPECT_EQ(families[9].stem, "amiri");
  for (std::size_t i = 0; i < families.size(); ++i) {
    // The index is taken as the enumerator's value, so the table and BodyFont have to stay in the
    // same order; an entry moved in only one of them breaks the lookups below.
    auto font = static_cast<BodyFont>(i);
    EXPECT_EQ(body_font_from_stem(families[i].stem), font);
    EXPECT_EQ(file_stem(header_font(font)), families[i].stem);
    EXPECT_EQ(header_family(header_font(font)), font);
  }
  for (std::string_view miss : {"Lora", "lora ", "", "none"}) EXPECT_EQ(body_font_from_stem(miss), std::nullopt) << miss;
  EXPECT_EQ(file_stem(HeaderFont::none), "");
  EXPECT_EQ(header_font_name(HeaderFont::none), "none");
}

TEST(style_json, FontReferenceNames) {
  struct Case {
    std::string_view reference, typst, css;
  };
  const Case cases[] = {
      {"ebgaramond", "EB Garamond", "'EB Garamond', serif"},
      {"bebasneue", "Bebas Neue", "'Bebas Neue', Impact, sans-serif"},
      {"jetbrainsmono", "JetBrains Mono", "'JetBrains Mono', monospace"},
      {"worksans", "Work Sans", "'Work Sans', sans-serif"},
      {"sans", "Arimo", "Arial, Helvetica, sans-serif"},
      {"body", "Body Family", "body-css"},
      {"display", "", ""},
      {"EBGaramond", "EBGaramond", "'EBGaramond', serif"},
      {"My \"Font\"", "My \"Font\"", "'My \"Font\"', serif"},
  };
  for (const auto& c : cases) {
    // The second argument answers for the reference `body` and the third for `display`, whose
    // result is empty because the argument is. A reference that matches no stem, such as
    // `EBGaramond` with its capitals, becomes its own family name.
    EXPECT_EQ(font_stem_to_typst_name(c.reference, "Body Family", ""), c.typst) << c.reference;
    EXPECT_EQ(font_stem_to_css_stack(c.reference, "body-css", ""), c.css) << c.reference;
  }
}

}  // namespace
}  // namespace tavlen::style
