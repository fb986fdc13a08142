// Typst text pieces: the two escapes.
#include "typeset/typst_text.h"

#include <gtest/gtest.h>

namespace tavlen::typeset {

using namespace style;
namespace {

TEST(typst_text, EscapeContent) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Plain words, 'quotes' and \"doubles\"", "Plain words, 'quotes' and \"doubles\""},
      {"a\\b", "a\\\\b"},
      {"#[]*_", "\\#\\[\\]\\*\\_"},
      {"Price: $5", "Price: \\$5"},
      {"A // B", "A \\/\\/ B"},
      {"`code` <label> @ref ~", "\\`code\\` \\<label\\> \\@ref \\~"},
      {"\\#", "\\\\\\#"},  // the backslash first, so its own escape is not doubled again
      {"\u0637\u0631\u064A\u0642", "\u0637\u0631\u064A\u0642"},
      {"", ""},
      // Markers that would open a heading, a list or a numbered item, at a line's start only.
      {"= Part", "\\= Part"},
      {"  - Aside", "  \\- Aside"},
      {"+ more", "\\+ more"},
      {"1. Beginnings", "1\\. Beginnings"},
      {"12. Twelve\n3. Three", "12\\. Twelve\n3\\. Three"},
      {"Chapter 1. Here -- and = there + 2", "Chapter 1. Here -- and = there + 2"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(typst_escape_content(in), out) << in;
}

TEST(typst_text, StringLiteral) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"EB Garamond", "EB Garamond"},
      {"a\\b", "a\\\\b"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"\\\"", "\\\\\\\""},
      {"#[$]", "#[$]"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(typst_string_literal(in), out) << in;
}

// Colours as Typst's rgb() takes them, plain and tinted; an unreadable one takes the fallback.
TEST(typst_text, Colours) {
  struct Case {
    std::string_view colour, plain, tint;
  };
  const Case cases[] = {
      {"#1c1007", "1c1007", "1c10070f"},
      {"##abc", "abc", "aabbcc0f"},
      {" #abcd ", "abcd", "aabbcc0f"},
      {"#11223344", "11223344", "1122330f"},
      {"7A3D00", "7A3D00", "7A3D000f"},
      {"red", "7a3d00", "7a3d000f"},
      {"", "7a3d00", "7a3d000f"},
      {"transparent", "7a3d00", "7a3d000f"},
      {"#12345", "7a3d00", "7a3d000f"},
      {"#12345g", "7a3d00", "7a3d000f"},
      {"# abc", "7a3d00", "7a3d000f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typst_colour(c.colour, "7a3d00"), c.plain) << '"' << c.colour << '"';
    EXPECT_EQ(typst_tint(c.colour, "7a3d00"), c.tint) << '"' << c.colour << '"';
  }
}

// The engine's text language of a tag: the region only when it is two letters, after a script.
TEST(typst_text, Languages) {
  struct Case {
    const char* tag;
    std::optional<std::string> lang;
    std::optional<std::string> region;
  } cases[] = {
      {"es-419", "es", std::nullopt},     {"zh-Hant-TW", "zh", "TW"},  {"sr-Latn", "sr", std::nullopt},
      {"en-US", "en", "US"},              {"pt-br", "pt", "BR"},       {"de-CH-1996", "de", "CH"},
      {"zh_hans_cn", "zh", "CN"},         {"ast", "ast", std::nullopt}, {"en-US-POSIX", "en", "US"},
      {"en_US.UTF-8", "en", std::nullopt}, {"en-", "en", std::nullopt}, {"none", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},   {"english", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto language = typst_language(c.tag);
    EXPECT_EQ(language.has_value(), c.lang.has_value()) << c.tag;
    if (!language || !c.lang) continue;
    EXPECT_EQ(language->lang, *c.lang) << c.tag;
    EXPECT_EQ(language->region, c.region) << c.tag;
  }
}

}  // namespace
}  // namespace tavlen::typeset
