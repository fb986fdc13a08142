// Variant goldens as differences: a difference made from two texts gives the second back, and it
// still applies after the base changed away from its hunks.
#include "testing/golden_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlen::golden {
namespace {

std::string numbered(int from, int to, const std::string& tail = "\n") {
  std::string out;
  for (int i = from; i <= to; ++i) out += "line " + std::to_string(i) + "\n";
  return out.substr(0, out.size() - 1) + tail;
}

TEST(golden_text, DifferenceGivesTheTextBack) {
  const std::string base = numbered(1, 30);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"same", base},
      {"one line changed", numbered(1, 9) + "ten\n" + numbered(11, 30)},
      {"lines put in and left out", "first\n" + numbered(2, 14) + numbered(17, 30) + "last\n"},
      {"two changes far apart", numbered(1, 2) + "x\n" + numbered(4, 26) + "y\n" + numbered(28, 30)},
      {"no final line feed", numbered(1, 30, "")},
      {"lines that look like hunks", "@@ 1\n-\n+x\n" + base},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string difference = text_difference(base, c.text);
    EXPECT_EQ(difference.empty(), c.text == base);
    auto applied = apply_difference(base, difference);
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(*applied, c.text);
  }
  EXPECT_EQ(*apply_difference("", text_difference("", "a\nb\n")), "a\nb\n");
}

TEST(golden_text, DifferenceSurvivesAChangedBase) {
  const std::string base = numbered(1, 40);
  const std::string variant = numbered(1, 29) + "thirty\n" + numbered(31, 40);
  const std::string difference = text_difference(base, variant);
  EXPECT_EQ(difference, "@@ 27\n line 27\n line 28\n line 29\n-line 30\n+thirty\n line 31\n line 32\n line 33\n");
  // Lines put in and changed far before the hunk move it, but it finds its place.
  const std::string new_base = "header\n" + numbered(1, 4) + "FIVE\n" + numbered(6, 40);
  EXPECT_EQ(*apply_difference(new_base, difference), "header\n" + numbered(1, 4) + "FIVE\n" + numbered(6, 29) +
                                                          "thirty\n" + numbered(31, 40));
  // A base changed inside the hunk no longer takes it.
  auto clash = apply_difference(numbered(1, 28) + "changed\n" + numbered(30, 40), difference);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), "The hunk @@ 27 no longer fits the base.");
}

}  // namespace
}  // namespace tavlen::golden
