// The page-background and forced-edge rules and the subheading functions, as generated text.
#include "typeset/page_rules.h"

#include <gtest/gtest.h>

#include "bookparts/rtl.h"
#include "common/atomic_file.h"
#include "pictures/picture_convert.h"
#include "typeset/build_state.h"
#include "typeset/tests/pdf_tools.h"

using namespace tavlen;
namespace fs = std::filesystem;

namespace page_rules_test {

// The run record the writer functions under test read and fill.
typeset::TypstRun run;

// The picture is a real file because the rules under test leave out one that cannot be read. temp
// has to stay declared before png, since members are initialised in that order and png is built
// from its path.
struct Pictures {
  typeset::testing::TempFolder temp{"page-rules"};
  fs::path png = temp.path / "art.png";
  Pictures() {
    // Four pixels of four RGBA bytes each make the 16 bytes.
    auto bytes = pictures::rgba_to_png(2, 2, std::string(16, '\x40'));
    EXPECT_TRUE(bytes && tavlen::write_file_atomic(png, *bytes));
  }
};

// 6 x 9 in with margins top 0.875, bottom 1.25, inside 1.25, outside 0.75 and 0.125 in of bleed.
typeset::TypstPage bled_page() {
  // The values already include the bleed: 6 + 0.125 wide, since the spine side has none, and 9 + 2
  // x 0.125 high. The top, bottom and outside margins grow by 0.125 to 1.0, 1.375 and 0.875, while
  // the inside stays 1.25.
  return {6.125f, 9.25f, 1.0f, 1.375f, 1.25f, 0.875f};
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TypstPageRules, BackgroundLayers) {
  Pictures pictures;
  // The run record is shared by the tests here, so each one that depends on the direction sets it
  // first.
  bookparts::rtl::set_book(run.direction, "en", false);
  style::ProjectStyleConfig style;
  style.colors.bg = "#fdf9f2";
  style.page_background.image = pictures.png.string();

  std::string full = typeset::page_background_set_typst(run, style, std::nullopt, bled_page());
  EXPECT_TRUE(has(full, "\n#set page(background: {\n  place(top + left, image(\"" + pictures.png.string() +
                            "\", width: 100%, height: 100%, fit: \"cover\"))\n})\n"))
      << full;

  struct Case {
    int presence;
    const char* veil;  // "" when none
  } veils[] = {{100, ""}, {99, "02"}, {90, "19"}, {50, "7F"}, {0, "FF"}};
  // The veil is the page colour laid over the picture, with alpha (100 - presence) x 255 / 100 cut
  // down to a whole number: 99 gives 2.55, so 02, and 50 gives 127.5, so 7F. Rounding up would
  // give 03 and 80.
  for (const auto& c : veils) {
    style.page_background.presence = static_cast<std::uint8_t>(c.presence);
    std::string rule = typeset::page_background_set_typst(run, style, std::nullopt, bled_page());
    std::string veil = std::string("fill: rgb(\"#FDF9F2") + c.veil + "\")";
    // An empty veil stands for full presence, where the rectangle must be absent, so the
    // expectation turns on whether the string has a first character.
    EXPECT_EQ(has(rule, "rect(width: 100%, height: 100%, " + veil), *c.veil != '\0') << c.presence << rule;
  }

  style.page_background.presence = 100;
  style.page_background.extent = style::PageBackgroundExtent::margins_only;
  std::string mask = typeset::page_background_set_typst(run, style, std::nullopt, bled_page());
  // The mask starts at the left margin of the page, which is the outside margin on even pages and
  // the inside margin on odd ones.
  EXPECT_TRUE(has(mask, "let _dx = if calc.even(here().page()) { 0.8750in } else { 1.2500in }")) << mask;
  // The mask covers the text block and leaves the picture showing in the margins: 6.125 - 1.25 -
  // 0.875 = 4 in wide and 9.25 - 1 - 1.375 = 6.875 in high, placed at the top margin. Its colour
  // has no alpha, so nothing shows through.
  EXPECT_TRUE(has(mask, "dy: 1.0000in, rect(width: 4.0000in, height: 6.8750in, fill: rgb(\"#FDF9F2\"))")) << mask;
  // No text block left: the mask is 0.1 in, never negative.
  std::string tiny = typeset::page_background_set_typst(run, style, std::nullopt, {2, 2, 1, 1, 1, 1});
  EXPECT_TRUE(has(tiny, "rect(width: 0.1000in, height: 0.1000in")) << tiny;
  // A page colour from an exchanged file that is no colour reads as white, not as markup.
  style.colors.bg = "\")) #panic(";
  EXPECT_TRUE(has(typeset::page_background_set_typst(run, style, std::nullopt, bled_page()), "rgb(\"#FFFFFF\")"));
}

TEST(TypstPageRules, MissingPicturesGiveNoRuleAndAWarning) {
  // Warnings gather in the shared run, so those of earlier tests are dropped before counting.
  run.build.image_warnings.clear();
  // The style names these pictures: a section being written (a preview's) is not named.
  run.build.section_title = "Ch";
  run.build.section_id = "doc-1";
  style::ProjectStyleConfig style;
  style.page_background.image = "/nowhere/bg.png";
  style.forced_edge.image = "/nowhere/edge.png";
  EXPECT_EQ(typeset::page_background_set_typst(run, style, std::nullopt, bled_page()), "");
  EXPECT_EQ(typeset::forced_edge_set_typst(run, style, std::nullopt, 200, false, 0.75f, 0.125f), "");
  auto& warnings = run.build.image_warnings;
  // ASSERT guards the indexing below. Each call adds one warning, in the order of the calls.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].kind, "image");
  EXPECT_EQ(warnings[0].message,
            "\"/nowhere/bg.png\": missing or not a readable image (PNG/JPEG/GIF/WEBP). Delete it and re-insert as PNG or JPG.");
  // The section set above has an id, yet the warning must not carry it.
  EXPECT_FALSE(warnings[0].doc_id);
  warnings.clear();
  // Later tests use the same run and should not inherit this section.
  run.build.section_title.clear();
  run.build.section_id.clear();
  // Blank names are no pictures and warn about nothing.
  style.page_background.image = "  ";
  EXPECT_EQ(typeset::page_background_set_typst(run, style, std::nullopt, bled_page()), "");
  EXPECT_TRUE(warnings.empty());
}

TEST(TypstPageRules, ForcedEdgeSlices) {
  Pictures pictures;
  bookparts::rtl::set_book(run.direction, "en", false);
  style::ProjectStyleConfig style;
  style.forced_edge.image = pictures.png.string();
  struct Case {
    float inset, outer;
    std::uint32_t pages;
    bool reverse, preview;
    const char* width;
    const char* strip;
    const char* index;
  } cases[] = {
      {0.25f, 0.75f, 240, false, false, "0.3750", "90.0000", "_p - 1"},
      {0.25f, 0.75f, 240, true, false, "0.3750", "90.0000", "240 - _p"},
      {0.25f, 0.75f, 300, false, true, "0.3750", "112.5000", "150"},
      {0.05f, 0.02f, 10, false, false, "0.1750", "1.7500", "_p - 1"},
      {0.01f, 0.75f, 10, false, false, "0.1450", "1.4500", "_p - 1"},
  };
  for (const auto& c : cases) {
    style.forced_edge.inset_in = c.inset;
    style.forced_edge.reverse = c.reverse;
    std::string rule = typeset::forced_edge_set_typst(run, style, std::nullopt, c.pages, c.preview, c.outer, 0.125f);
    // Page 3 takes slice 2, or slice 237 of 240 when reversed; a preview takes the middle one, 300
    // / 2 = 150. The clamp keeps a page number past the counted total on the last slice.
    EXPECT_TRUE(has(rule, "let _i = calc.clamp(" + std::string(c.index) + ", 0, " + std::to_string(c.pages - 1) + ")"))
        << rule;
    // The strip is shifted left by whole slices, so slice 2 moves it by 0.75 in.
    EXPECT_TRUE(has(rule, "box(width: " + std::string(c.width) + "in, height: 100%, clip: true, place(top + left, dx: -_i * " +
                              c.width + "in"))
        << rule;
    EXPECT_TRUE(has(rule, "width: " + std::string(c.strip) + "in, height: 100%, fit: \"stretch\"")) << rule;
    EXPECT_TRUE(has(rule, "(if calc.even(_p) { left } else { right }) + top")) << rule;
  }
  // With no pages there is nothing to slice, so no rule is written even though the picture is
  // readable.
  EXPECT_EQ(typeset::forced_edge_set_typst(run, style, std::nullopt, 0, false, 0.75f, 0.125f), "");
  bookparts::rtl::set_book(run.direction, "he", false);
  // In a right-to-left book the odd pages have their outer edge on the left, so the parity test
  // flips.
  EXPECT_TRUE(has(typeset::forced_edge_set_typst(run, style, std::nullopt, 10, false, 0.75f, 0.125f), "calc.odd(_p)"));
  bookparts::rtl::set_book(run.direction, "en", false);
}

TEST(TypstPageRules, SubheadingFunctions) {
  bookparts::rtl::set_book(run.direction, "en", false);
  style::ProjectStyleConfig style;
  style.custom_body_font = style::CustomFontSpec{"mybody", "My \"Body\""};
  style::SubheadingConfig config;
  // The family refers to a custom font by id. It matches the book's body font and not the
  // heading's own custom font, so the name expected below is the body font's, with its quotes
  // escaped for the markup.
  config.font_family = "custom:mybody";
  config.custom_font = style::CustomFontSpec{"other", "Other"};
  config.alignment = "right";
  config.font_size_pt = 13.0f;
  config.small_caps = true;
  config.rule_below = true;
  config.rule_style = style::SubheadingRuleStyle::dashed;
  std::string fn = typeset::build_subheading_function_named(run, "subheading-block", config, style);
  EXPECT_TRUE(has(fn, "#let subheading-block(content) = {\nv(1.40em)\nset par(first-line-indent: 0pt)\n"
                      "align(right, text(font: \"My \\\"Body\\\"\", size: 13.0pt, weight: \"bold\", style: \"normal\")"
                      "[#smallcaps(content)])\n  v(0.2em)\n  line(length: 100%, stroke: (dash: \"dashed\", paint: black, "
                      "thickness: 0.4pt))\nv(0.40em)\n}\n"))
      << fn;
  // In a right-to-left book the alignment is written as end or start instead of right or left.
  bookparts::rtl::set_book(run.direction, "he", false);
  EXPECT_TRUE(has(typeset::build_subheading_function_named(run, "x", config, style), "align(end,"));
  config.alignment = "left";
  EXPECT_TRUE(has(typeset::build_subheading_function_named(run, "x", config, style), "align(start,"));
  bookparts::rtl::set_book(run.direction, "en", false);
  // The style's own subheading settings are used here, not the config changed above.
  std::string both = typeset::build_subheading_functions(run, style);
  EXPECT_TRUE(has(both, "#let subheading-block(content)") && has(both, "#let heading3-block(content)"));
}

}  // namespace page_rules_test
