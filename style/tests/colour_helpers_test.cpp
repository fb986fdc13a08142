// Colour helpers and the print copy: the forms each helper reads, its fallback, and which colours
// the print copy changes and which it leaves.
#include "style/colour_helpers.h"

#include <gtest/gtest.h>

#include "style/json_numbers.h"

namespace tavlen::style {
namespace {

// Spaces and leading # signs are dropped, three digits are doubled, and the result is in capitals
// with one #. Whatever does not then have three or six hexadecimal digits becomes white, including
// the eight-digit form with an alpha pair and a colour with a space inside.
TEST(style_colours, HexOrWhite) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" ##1c1007 ", "#1C1007"}, {"#abc", "#AABBCC"},    {"7a3d00", "#7A3D00"},
      {"red", "#FFFFFF"},        {"", "#FFFFFF"},        {"#", "#FFFFFF"},
      {"#1c10", "#FFFFFF"},      {"#12345G", "#FFFFFF"}, {"#1c1007ff", "#FFFFFF"},
      {"#1c 007", "#FFFFFF"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(hex_or_white(in), out) << '"' << in << '"';
}

TEST(style_colours, HexToRgba) {
  struct Case {
    std::string_view colour;
    float opacity;
    std::string_view rgba;
  };
  // With six digits the fallback works pair by pair: in zz3d00 only the unreadable red becomes
  // 120, while 3d still gives 61 and 00 gives 0. With too few digits the whole colour falls back
  // to 120,60,0, so the readable 12 of #12 is not used. The short form #abc is widened first, to
  // aa, bb and cc, which are 170, 187 and 204.
  const Case cases[] = {
      {"#7a3d00", 0.06f, "rgba(122,61,0,0.06)"},
      {"zz3d00", 1.0f, "rgba(120,61,0,1.00)"},
      {"#7a3d00ff", 0.125f, "rgba(122,61,0,0.12)"},  // digits past six ignored; tie to even
      {"#12", 0.5f, "rgba(120,60,0,0.50)"},
      {"", 0.5f, "rgba(120,60,0,0.50)"},
      {"+f+f+f", 0.5f, "rgba(120,60,0,0.50)"},  // a sign is no hexadecimal digit
      // Read as hex_or_white reads them: a short form is its own colour, a space shifts nothing.
      {"#abc", 0.5f, "rgba(170,187,204,0.50)"},
      {" #7a3d00", 0.1f, "rgba(122,61,0,0.10)"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_to_rgba(c.colour, c.opacity), c.rgba) << '"' << c.colour << '"';
}

TEST(style_colours, ToGrey) {
  // The results agree with the usual weights 0.299, 0.587 and 0.114. For #7a3d00 the sum is 36.478
  // + 35.807 + 0 = 72.285, which rounds to 72, or 48 in hexadecimal. Greys come out in small
  // letters, unlike the capitals of hex_or_white, and whatever cannot be read as a colour is
  // returned untouched.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"#ebebeb", "#ebebeb"},
      {"#d7d7d7", "#d7d7d7"},  // 214.99998 rounds to 215
      {"#D7D7D7", "#d7d7d7"},
      {"#7a3d00", "#484848"},
      {"  #fff ", "#ffffff"},
      {"#000", "#000000"},
      {"transparent", "transparent"},
      {"#12", "#12"},
      {" #12 ", " #12 "},      // unchanged means untrimmed
      {"+f+f+f", "+f+f+f"},    // only true hexadecimal pairs
      {"#12345g", "#12345g"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(to_grey(in), out) << '"' << in << '"';
}

TEST(style_colours, GeneratedNumberForms) {
  // Plain numbers have no exponent, no needless zeros and only the digits needed to tell the float
  // apart. The float nearest to 1e13 is really 9999999827968, yet the text is the short form,
  // 10000000000000.
  const std::pair<float, std::string_view> plain[] = {
      {9.0f, "9"},         {0.72f, "0.72"},  {1.0005f, "1.0005"}, {1.002f, "1.002"},  {0.0f, "0"},
      {-1.5f, "-1.5"},     {1e13f, "10000000000000"}, {1.5e-7f, "0.00000015"}, {0.125f, "0.125"},
  };
  for (auto [value, text] : plain) EXPECT_EQ(plain_f32(value), text) << value;
  struct Fixed {
    float value;
    int decimals;
    std::string_view text;
  };
  // Rounding looks at the exact value of the float, and real ties go to the even digit. 0.125 is
  // exact, so it gives 0.12, and 0.375 gives 0.38, while 2.5 gives 2. Most decimals are not exact
  // in binary, so 0.15 and 0.35 are no ties at all.
  const Fixed fixed[] = {
      {0.72f, 3, "0.720"}, {0.125f, 2, "0.12"}, {0.375f, 2, "0.38"}, {1.0f, 2, "1.00"},
      {2.5f, 0, "2"},      {0.1f, 1, "0.1"},
      {0.15f, 1, "0.2"},   // 0.15f lies just above 0.15
      {0.35f, 1, "0.3"},   // 0.35f lies just below 0.35
      {80.4f, 0, "80"},    {80.6f, 0, "81"},
  };
  for (const auto& f : fixed) EXPECT_EQ(fixed_f32(f.value, f.decimals), f.text) << f.value;
}

TEST(style_colours, ForPrintInColourWithoutBackgroundIsTheStyleItself) {
  ProjectStyleConfig style;
  style.print_specs.print_in_colour = true;
  // No value means that there is nothing to change, so the caller goes on with the style it
  // already has.
  EXPECT_FALSE(for_print(style).has_value());
  style.page_background.image = "  ";
  // A text colour is set as well, to show that it does nothing without a picture.
  style.page_background.text_color = "#ffffff";
  EXPECT_FALSE(for_print(style).has_value()) << "a blank picture is no picture";
}

TEST(style_colours, ForPrintBlackAndWhite) {
  ProjectStyleConfig style;
  style.advanced_elements.blockquote.background_color = "#7a3d00";
  style.advanced_elements.inset_block.border_color = "transparent";
  style.special_pages.title_page.body_style.background_color = "#7a3d00";
  // Taken before the call, so that the comparison below catches any change made to the style
  // passed in.
  const ProjectStyleConfig before = style;
  auto copy = for_print(style);
  // Stops the test here when there is no copy, since the lines below dereference it.
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(style, before) << "the given style never changes";
  EXPECT_EQ(copy->colors.text, "#000000");
  EXPECT_EQ(copy->colors.heading, "#000000");
  EXPECT_EQ(copy->colors.accent, "#000000");
  EXPECT_EQ(copy->colors.bg, "#FFFFFF");
  EXPECT_EQ(copy->drop_cap.color, "#000000");
  EXPECT_EQ(copy->advanced_elements.blockquote.background_color, "#484848");
  EXPECT_EQ(copy->advanced_elements.inset_block.border_color, "transparent");
  EXPECT_EQ(copy->advanced_elements.verse.background_color, "") << "empty (the accent) stays empty";
  // The conversation colours are not set in this test, so these are the greys made from the
  // style's defaults.
  EXPECT_EQ(copy->conversation.received_bg, "#ebebeb");
  EXPECT_EQ(copy->conversation.sent_bg, "#d7d7d7");
  EXPECT_EQ(copy->special_pages.title_page.body_style.background_color, "#7a3d00") << "special pages keep their colours";
}

TEST(style_colours, ForPrintPageBackgroundTextColour) {
  struct Case {
    bool in_colour;
    std::string image;
    std::optional<std::string> text_color;
    std::string expected_text;  // empty: the text colours are not taken from the background
  };
  // A text colour counts only when the picture and the colour are both more than blanks. It is
  // then trimmed and given a # if it lacks one, but otherwise kept: ffffff becomes #ffffff, and
  // #abc stays short. It applies in colour and in black and white alike.
  const Case cases[] = {
      {false, "paper.png", "ffffff", "#ffffff"},
      {true, "paper.png", " #ffeedd ", "#ffeedd"},
      {true, " paper.png ", "#abc", "#abc"},  // not widened, not turned grey
      {false, "paper.png", "  ", ""},
      {false, "  ", "#ffffff", ""},
      {false, "paper.png", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image + " / " + c.text_color.value_or("(none)"));
    ProjectStyleConfig style;
    style.print_specs.print_in_colour = c.in_colour;
    style.page_background.image = c.image;
    style.page_background.text_color = c.text_color;
    auto copy = for_print(style);
    // Without a usable background colour, black and white printing still makes a copy, with black
    // text, while colour printing makes none. The copy is therefore tested for before its text
    // colour is read.
    if (c.expected_text.empty()) {
      std::string text = c.in_colour ? "#1c1007" : "#000000";
      if (copy) {
        EXPECT_EQ(copy->colors.text, text);
      }
      EXPECT_EQ(copy.has_value(), !c.in_colour);
      continue;
    }
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->colors.text, c.expected_text);
    EXPECT_EQ(copy->colors.heading, c.expected_text);
    EXPECT_EQ(copy->colors.accent, c.expected_text);
    EXPECT_EQ(copy->drop_cap.color, c.expected_text);
    // The picture's text colour leaves the page colour alone. Printing in colour keeps the style's
    // own, and black and white sets it to white.
    EXPECT_EQ(copy->colors.bg, c.in_colour ? "#fdf9f2" : "#FFFFFF");
  }
}

}  // namespace
}  // namespace tavlen::style
