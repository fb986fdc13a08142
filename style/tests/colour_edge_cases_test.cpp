// More cases for the colour helpers: the forms a picker, a preset file or a hand edit may hold.
#include <gtest/gtest.h>

#include "style/colour_helpers.h"

namespace tavlen::style {
namespace {

TEST(colour_edge_cases, HexOrWhite) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"#abc", "#AABBCC"},     {"ff8800", "#FF8800"}, {"  ##a1B2c3 ", "#A1B2C3"},
      {"\t#0a0B0c\n", "#0A0B0C"},
      {"#abcd", "#FFFFFF"},    {"#12345g", "#FFFFFF"}, {"red", "#FFFFFF"}, {"#", "#FFFFFF"},
      {"", "#FFFFFF"},         {"#1234567", "#FFFFFF"}, {"# abc", "#FFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_or_white(c.in), c.out) << '"' << c.in << '"';
}

TEST(colour_edge_cases, ToGrey) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"#FF0000", "#4c4c4c"}, {"#00ff00", "#969696"}, {"#0000FF", "#1d1d1d"}, {"#abc", "#b8b8b8"},
      {"#8b4513", "#545454"}, {"#ffffff", "#ffffff"}, {"#FFFFFF", "#ffffff"}, {"#000000", "#000000"},
      {"  ##7a3d00  ", "#484848"},
      // Anything else comes back exactly as given.
      {"red", "red"},         {"  red  ", "  red  "}, {"#abcd", "#abcd"},     {"", ""},
      {"#12345g", "#12345g"}, {"transparent", "transparent"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_grey(c.in), c.out) << '"' << c.in << '"';
}

}  // namespace
}  // namespace tavlen::style
