// Effective fonts: which of the built-in and installed fonts is in force, and the installed
// fonts of the elements and running heads, each stem once.
#include "style/effective_fonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlen::style {
namespace {

// Keeps the tables below short. Both arguments are taken by value and moved into the new record.
CustomFontSpec font(std::string stem, std::string display) { return {std::move(stem), std::move(display)}; }

TEST(style_fonts, EffectiveBodyAndHeadingFonts) {
  struct Case {
    const char* name;
    HeaderFont header;
    std::optional<CustomFontSpec> body_custom, header_custom;
    std::string_view body_css, body_stem, body_typst, header_typst, header_css;
    // Stem and family of the heading font when it is one of its own. No value means that the
    // headings use the body font, so there is no second font to name.
    std::optional<FontStemAndFamily> header_files;
  };
  // Heading fonts have their own type with an extra value none, so the built-in body font is
  // converted once here for the two rows that use it.
  const auto lora = header_font(BodyFont::lora);
  // For the body, a custom font beats the built-in one. For headings the order is the custom
  // heading font, then the chosen built-in one, then whatever the body uses. So a custom body font
  // with heading none gives My Serif for both, while the same body font with lora leaves the
  // headings in Lora.
  const Case cases[] = {
      {"default", HeaderFont::none, {}, {}, "'EB Garamond', serif", "ebgaramond", "EB Garamond", "EB Garamond",
       "'EB Garamond', serif", std::nullopt},
      {"custom body, heading none", HeaderFont::none, font("myserif", "My Serif"), {}, "'My Serif', serif",
       "myserif", "My Serif", "My Serif", "'My Serif', serif", std::nullopt},
      {"custom body, heading lora", lora, font("myserif", "My Serif"), {}, "'My Serif', serif", "myserif",
       "My Serif", "Lora", "'Lora', serif", FontStemAndFamily{"lora", "Lora"}},
      {"custom heading over lora", lora, {}, font("mydisplay", "My Display"), "'EB Garamond', serif", "ebgaramond",
       "EB Garamond", "My Display", "'My Display', serif", FontStemAndFamily{"mydisplay", "My Display"}},
      {"custom heading, heading none", HeaderFont::none, font("b", "B"), font("h", "H"), "'B', serif", "b", "B", "H",
       "'H', serif", FontStemAndFamily{"h", "H"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh style for each row, so that a font set by one case cannot leak into the next.
    ProjectStyleConfig style;
    style.header_font = c.header;
    style.custom_body_font = c.body_custom;
    style.custom_header_font = c.header_custom;
    EXPECT_EQ(effective_body_css_stack(style), c.body_css);
    EXPECT_EQ(effective_body_font_stem(style), c.body_stem);
    EXPECT_EQ(effective_body_typst_name(style), c.body_typst);
    EXPECT_EQ(effective_header_typst_name(style), c.header_typst);
    EXPECT_EQ(effective_header_css_stack(style), c.header_css);
    EXPECT_EQ(effective_header_font_stem_and_display(style), c.header_files);
  }
}

// Lists the display names in the order given. Fonts that share a stem have different display names
// in the cases below, so the names show which of them was kept.
std::vector<std::string> displays(const std::vector<const CustomFontSpec*>& fonts) {
  std::vector<std::string> out;
  for (const auto* f : fonts) out.push_back(f->display);
  return out;
}

TEST(style_fonts, InstalledFontsOfElementsAndRunningHeads) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    // Changes a default style into the one the case needs. The rows then state only what differs.
    std::function<void(ProjectStyleConfig&)> set;
    // The first list holds the fonts of the elements alone. The second also takes in the running
    // heads' font, which is why the two differ in some rows.
    Names elements, typst;
  };
  const Case cases[] = {
      {"none", [](ProjectStyleConfig&) {}, {}, {}},
      {"same stem twice: the first element wins",
       [](ProjectStyleConfig& s) {
         // Verse is set first, but subheading wins, because the search follows the fixed order of
         // the elements and not the order of assignment. Quill Verse shares the stem and is
         // dropped.
         s.advanced_elements.verse.custom_font = font("quill", "Quill Verse");
         s.advanced_elements.subheading.custom_font = font("quill", "Quill Sub");
         s.advanced_elements.inset_block.custom_font = font("mono", "Mono");
       },
       {"Quill Sub", "Mono"}, {"Quill Sub", "Mono"}},
      {"the heading font's stem is left out",
       [](ProjectStyleConfig& s) {
         s.custom_header_font = font("h", "Heading");
         // The display name differs on purpose: fonts are matched by stem alone, so this one still
         // counts as the heading font.
         s.advanced_elements.blockquote.custom_font = font("h", "Other name");
         s.advanced_elements.attribution.custom_font = font("a", "Attr");
       },
       {"Attr"}, {"Attr"}},
      {"an empty stem counts as an absent body font",
       [](ProjectStyleConfig& s) { s.advanced_elements.verse.custom_font = font("", "Nameless"); }, {}, {}},
      {"an empty stem is kept when body and heading fonts are both set",
       [](ProjectStyleConfig& s) {
         // With b and h in force, neither stem is empty, so the nameless font matches nothing and
         // stays. In the row before, with no body font set, the same font is left out.
         s.custom_body_font = font("b", "B");
         s.custom_header_font = font("h", "H");
         s.advanced_elements.verse.custom_font = font("", "Nameless");
       },
       {"Nameless"}, {"Nameless"}},
      {"running heads' font already used by the blockquote",
       [](ProjectStyleConfig& s) {
         s.advanced_elements.blockquote.custom_font = font("q", "Quote");
         // The elements come before the running heads, so the blockquote's display name is the one
         // that remains.
         s.print_specs.running_header_custom_font = font("q", "Quote again");
       },
       {"Quote"}, {"Quote"}},
      {"running heads' font alone",
       [](ProjectStyleConfig& s) { s.print_specs.running_header_custom_font = font("r", "Running"); }, {}, {"Running"}},
      {"running heads' font is the body font",
       [](ProjectStyleConfig& s) {
         // The body font's stem is left out for the running heads too, so nothing is added to
         // either list.
         s.custom_body_font = font("b", "Body");
         s.print_specs.running_header_custom_font = font("b", "Body");
       },
       {}, {}},
      {"running heads' font with an empty stem and no body font is kept",
       [](ProjectStyleConfig& s) { s.print_specs.running_header_custom_font = font("", "Nameless"); }, {}, {"Nameless"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectStyleConfig style;
    c.set(style);
    EXPECT_EQ(displays(all_elem_custom_fonts(style)), c.elements);
    // The result holds pointers, not fonts. The style is declared in the loop body and left
    // unchanged from here on, so it outlives their use.
    auto typst = typst_custom_fonts(style);
    EXPECT_EQ(displays(typst), c.typst);
    auto owned = owned_font_copies(typst);
    // Must hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(owned.size(), typst.size());
    // The copies are compared by value with the fonts pointed to, one position at a time, so order
    // counts as well as content.
    for (std::size_t i = 0; i < owned.size(); ++i) EXPECT_EQ(owned[i], *typst[i]);
  }
}

}  // namespace
}  // namespace tavlen::style
