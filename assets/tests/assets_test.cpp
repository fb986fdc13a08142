// Embedded interface assets: the built page and its scripts come back whole, other paths do not.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/text.h"
#include "style/font_refs.h"

using tavlen::assets::lookup;

namespace {

// The relative URLs of index.html's scripts and style sheets, as absolute paths ("./a/b" ->
// "/a/b").
std::vector<std::string> references(const std::string& html) {
  std::vector<std::string> paths;
  // Only double-quoted attributes whose URL begins with "./" match, so absolute and outside URLs
  // are passed over. The group leaves out the dot and slash: src="./assets/a.js" captures
  // assets/a.js, and the loop puts one slash in front to give /assets/a.js.
  std::regex attribute(R"re((?:src|href)="\./([^"]+)")re");
  for (std::sregex_iterator it(html.begin(), html.end(), attribute), end; it != end; ++it) {
    paths.push_back("/" + (*it)[1].str());
  }
  return paths;
}

}  // namespace

TEST(Assets, IndexPageDecompressesWhole) {
  auto index = lookup("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->content_type, "text/html");
  EXPECT_NE(index->bytes.find("<title>Tavlen</title>"), std::string::npos);
  EXPECT_NE(index->bytes.find("<div id=\"root\"></div>"), std::string::npos);
  // The closing tag stands at the end of the page, so finding it shows that the tail was
  // decompressed too and not just the head.
  EXPECT_NE(index->bytes.rfind("</html>"), std::string::npos);

  auto root = lookup("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->bytes, index->bytes);
  EXPECT_EQ(root->content_type, "text/html");
}

TEST(Assets, EveryFileThePageReferencesIsEmbedded) {
  auto index = lookup("/index.html");
  ASSERT_TRUE(index);
  auto paths = references(index->bytes);
  bool has_script = false;
  for (const std::string& path : paths) {
    auto asset = lookup(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_FALSE(asset->bytes.empty()) << path;
    if (path.ends_with(".js")) {
      has_script = true;
      EXPECT_EQ(asset->content_type, "text/javascript") << path;
    } else if (path.ends_with(".css")) {
      EXPECT_EQ(asset->content_type, "text/css") << path;
    }
  }
  // Without this check a page in which the pattern matches nothing would pass, since the loop
  // above would have no path to test.
  EXPECT_TRUE(has_script) << index->bytes;
}

// Lookup takes exact paths: a missing leading slash, an added trailing one, a bare folder, a
// parent step, a doubled slash and another letter case must each find nothing.
TEST(Assets, UnknownPathsAnswerNothing) {
  for (const char* path :
       {"", "/missing.html", "index.html", "/index.htm", "/index.html/", "/assets", "/assets/",
        "/../index.html", "//index.html", "/INDEX.HTML"}) {
    EXPECT_FALSE(lookup(path)) << path;
  }
}

TEST(Assets, EveryBodyFamilysRegularFileIsEmbeddedAsStaged) {
  for (const auto& family : tavlen::style::body_font_families()) {
    const std::string name = std::string(family.stem) + "-regular.ttf";
    auto font = lookup("/fonts/" + name);
    ASSERT_TRUE(font) << name;
    EXPECT_EQ(font->content_type, "font/ttf");
    auto staged = tavlen::read_file(std::filesystem::path(TAVLEN_FONTS_DIR) / name);
    ASSERT_TRUE(staged.ok()) << name;
    EXPECT_EQ(font->bytes, *staged) << name;
  }
}

// The spell checker's 16 dictionaries, each pair in UTF-8 and saying so, with its licence; the
// ones converted from a legacy encoding keep their letters (the Polish and Norwegian canaries).
TEST(Assets, CarriesTheSixteenDictionariesInUtf8) {
  const char* locales[] = {"en-us", "en-gb", "en-ca", "en-au", "es-es", "es-mx", "de-de", "de-ch",
                           "fr-fr", "it-it", "nl-nl", "pt-pt", "sv-se", "tr-tr", "nb-no", "pl-pl"};
  for (const std::string locale : locales) {
    SCOPED_TRACE(locale);
    const std::string folder = "/dictionaries/" + locale + "/";
    auto aff = lookup(folder + locale + ".aff");
    auto dic = lookup(folder + locale + ".dic");
    ASSERT_TRUE(aff && dic);
    EXPECT_TRUE(tavlen::is_valid_utf8(aff->bytes));
    EXPECT_TRUE(tavlen::is_valid_utf8(dic->bytes));
    // The SET line has to begin the file or follow a newline, so the same words inside another
    // line do not count. A carriage return before the newline is allowed.
    EXPECT_TRUE(std::regex_search(aff->bytes, std::regex("(^|\n)SET UTF-8\r?\n")));
    EXPECT_TRUE(lookup(folder + "LICENSE"));
  }
  // The newline before and the slash after pin a whole headword with its flags. These lookups can
  // be dereferenced unchecked because the loop's assertion has already ended the test if either
  // dictionary is absent.
  EXPECT_NE(lookup("/dictionaries/pl-pl/pl-pl.dic")->bytes.find("\npisać/"), std::string::npos);
  EXPECT_NE(lookup("/dictionaries/nb-no/nb-no.dic")->bytes.find("\nsøster/"), std::string::npos);
}
