// Soft hyphens in the text of a Kindle page, with the patterns staged for the application.
#include <gtest/gtest.h>

#include "common/text.h"
#include "epub/kindle_hyphenation.h"

namespace tavlen::epub {
namespace {

std::string hyphenate(std::string_view xhtml, std::string_view language) {
  return apply_kindle_hyphenation(xhtml, language, TAVLEN_HYPHEN_DIR);
}

std::string without_soft_hyphens(std::string text) {
  tavlen::replace_all(text, "&#173;", "");
  return text;
}

TEST(KindleHyphenation, LongWordsOfTheTextGetSoftHyphens) {
  const std::string page =
      "<html><head><title>Extraordinary Circumstances</title><style>p.extraordinary{}</style></head>"
      "<body><p class=\"extraordinary\">An extraordinary &amp; remarkable tale, told quietly.</p></body></html>";
  const std::string out = hyphenate(page, "en-US");
  EXPECT_EQ(without_soft_hyphens(out), page);
  // "extraordinary", "remarkable" and "quietly" are long enough; "tale" and "told" are not.
  EXPECT_NE(out.find("ex&#173;tra&#173;or&#173;di&#173;nary"), std::string::npos) << out;
  EXPECT_NE(out.find("re&#173;mark&#173;able"), std::string::npos) << out;
  EXPECT_EQ(out.find("<title>Extraordinary Circumstances</title>") , out.find("<title>")) << out;
  EXPECT_NE(out.find("class=\"extraordinary\""), std::string::npos);
  EXPECT_NE(out.find("&amp;"), std::string::npos);
}

TEST(KindleHyphenation, EachDictionaryLanguageReadsItsPatterns) {
  struct Case {
    const char* language;
    const char* word;
  } cases[] = {
      {"en-gb", "extraordinary"},  {"en-ca", "extraordinary"},     {"es-mx", "extraordinario"},
      {"de-ch", "Schönheitskönigin"}, {"fr-fr", "extraordinaire"},  {"it-it", "straordinario"},
      {"nl-nl", "buitengewoon"},   {"pt-pt", "extraordinário"},    {"sv-se", "utomordentligt"},
      {"nb-no", "ekstraordinær"},  {"pl-pl", "nadzwyczajny"},      {"", "extraordinary"},
  };
  for (const Case& c : cases) {
    const std::string page = std::string("<p>") + c.word + "</p>";
    const std::string out = hyphenate(page, c.language);
    EXPECT_NE(out.find("&#173;"), std::string::npos) << c.language << ": " << out;
    EXPECT_EQ(without_soft_hyphens(out), page) << c.language;
  }
}

TEST(KindleHyphenation, BreaksFallBetweenLettersNotInsideThem) {
  // Patterns read as UTF-8 answer one break entry per letter: with "ö" taking two bytes, entries
  // read per byte would put the breaks one letter early ("Schö-nheit").
  EXPECT_EQ(hyphenate("<p>Schönheitskönigin</p>", "de-de"), "<p>Schön&#173;heits&#173;kö&#173;ni&#173;gin</p>");
}

TEST(KindleHyphenation, ALanguageWithoutPatternsIsLeftAlone) {
  const std::string page = "<p>olağanüstü bir hikâye</p>";
  EXPECT_EQ(hyphenate(page, "tr-tr"), page);
  EXPECT_EQ(apply_kindle_hyphenation(page, "en", "/no/such/folder"), page);
}

}  // namespace
}  // namespace tavlen::epub
