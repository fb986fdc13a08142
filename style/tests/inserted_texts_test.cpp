// The texts the writers insert: number forms, quoted family names and the plain-value check.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "style/font_refs.h"
#include "common/number_text.h"
#include "style/json_numbers.h"

namespace tavlen::style {
namespace {

// The number texts are the same under the decimal comma of a German or Turkish desktop.
constexpr const char* kLocales[] = {"C", "de_DE.UTF-8", "tr_TR.UTF-8"};

TEST(inserted_texts, PlainNumbers) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {11.0f, "11"}, {1.72f, "1.72"}, {0.3f, "0.3"}, {1.5f, "1.5"}, {92.0f, "92"},
      {0.0000015f, "0.0000015"},  // no exponent, however small
      {1e13f, "10000000000000"},  // nor however large
      {-2.5f, "-2.5"},
      {std::numeric_limits<float>::quiet_NaN(), "0"}, {std::numeric_limits<float>::infinity(), "0"},
  };
  for (const char* locale : kLocales) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not generated: run scripts/install-deps.sh";
    for (const Case& c : cases) EXPECT_EQ(plain_f32(c.value), c.text) << locale << ": " << c.value;
  }
  std::setlocale(LC_ALL, "C");
}

TEST(inserted_texts, FixedNumbersRoundTiesToEven) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {20.0f, 1, "20.0"},        {20.0f * 0.78f, 1, "15.6"}, {7.0f / 11.0f, 3, "0.636"},
      {8.5f / 11.0f, 2, "0.77"}, {0.72f, 3, "0.720"},        {1.25f, 1, "1.2"},
      {0.125f, 2, "0.12"},       {2.5f, 0, "2"},             {3.5f, 0, "4"},
      {1.002f, 2, "1.00"},       {1.6f, 2, "1.60"},          {75.0f, 0, "75"},
      // 0.15 is a little above 0.15 as a float, so it is no tie.
      {0.15f, 1, "0.2"},
      {std::numeric_limits<float>::infinity(), 3, "0.000"},
  };
  for (const char* locale : kLocales) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not generated: run scripts/install-deps.sh";
    for (const Case& c : cases) EXPECT_EQ(fixed_f32(c.value, c.decimals), c.text) << locale << ": " << c.value;
    // Doubles the same way, with their own exact values.
    EXPECT_EQ(fixed_f64(0.125, 2), "0.12") << locale;
    EXPECT_EQ(fixed_f64(0.06, 2), "0.06") << locale;
    EXPECT_EQ(fixed_f64(-1.5, 0), "-2") << locale;
    EXPECT_EQ(fixed_f64(std::ldexp(1.0, 100), 1), "1267650600228229401496703205376.0") << locale;
  }
  std::setlocale(LC_ALL, "C");
}

TEST(inserted_texts, QuotedNamesCannotLeaveTheirString) {
  struct Case {
    const char* name;
    const char* quoted;
  };
  const Case cases[] = {
      {"My Font", "'My Font'"},
      {"Émile", "'Émile'"},
      {"O'Hara", "'O\\27 Hara'"},
      {"a\"b", "'a\"b'"},  // harmless inside single quotes
      {"back\\slash", "'back\\5C slash'"},
      {"x</style><script>", "'x\\3C /style\\3E \\3C script\\3E '"},
      {"line\nbreak", "'line\\A break'"},
      {"x'; } @import url(http://t/); p { a:'", "'x\\27 ; } @import url(http://t/); p { a:\\27 '"},
  };
  for (const Case& c : cases) EXPECT_EQ(css_quoted(c.name), c.quoted) << c.name;
  // The element font list of an installed font goes through the same escape.
  EXPECT_EQ(font_stem_to_css_stack("O'Hara", "b", "h"), "'O\\27 Hara', serif");
}

TEST(inserted_texts, PlainValues) {
  struct Case {
    const char* text;
    bool plain;
  };
  const Case cases[] = {
      {"#7a3d00", true},  {"justify", true},    {"Justify", true},  {"", true},
      {"rgb(1, 2, 3)", true}, {"center", true},
      {"red; } @import url(x); p {", false},   {"left}", false},   {"a{b", false},
      {"x<y", false},     {"x>y", false},       {"@import", false}, {"a\\b", false},
      {"'a'", false},     {"\"a\"", false},     {"a\tb", false},    {"a\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_plain_css_value(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace tavlen::style
