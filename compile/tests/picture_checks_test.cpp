// The picture checks: which texts are addresses, which pictures a body holds, and the preflight's
// verdict on each kind of picture file in a project folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "common/digest.h"
#include "compile/picture_checks.h"
#include "compile/picture_repair.h"
#include "compile/tests/walk_fixture.h"

namespace tavlen::compile {
namespace {

namespace fs = std::filesystem;

// Holds the address and picture functions to tables of input and expected answer, then runs the
// preflight over a real folder on disk. image() and testing::body() build document JSON,
// picture_sources() reads the addresses back out of it, and put() lays down the files the
// preflight looks for. kPng is one valid picture used in several ways: whole, under its own hash,
// under a name that does not fit its bytes, and cut short.
const std::string kPng = *tavlen::base64_decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// Answers JSON text, not a Json value, because testing::body() parses each block it is given. The
// text can also be spliced into hand-written JSON, as the blockquote case does.
std::string image(const std::string& src) {
  return Json{{"type", "image"}, {"attrs", {{"src", src}, {"sizeVariant", "m"}}}}.dump();
}

void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, so it is flushed and closed when the statement ends, before the
  // preflight reads the file. Binary mode rules out newline translation, which would change the
  // bytes and so their hash.
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(PictureChecks, AbsoluteUrls) {
  struct Case {
    const char* text;
    bool url;
  } cases[] = {
      {"https://example.org/a.png", true}, {"  http://x ", true}, {"data:image/png;base64,AA", true},
      {"git+ssh://host/repo", true},       {"C:\\pictures\\a.png", false}, {"c:/a.png", false},
      {"a.png", false},                    {"mailto:", false},           {"1http://x", false},
      {"", false},                         {"ab:c", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_absolute_url(c.text), c.url) << c.text;
}

// Escaping must not escape twice: a percent sign followed by two hex digits stays, letter case
// included, and another one becomes %25, so "%zz%4" gives "%25zz%254". Square brackets stay only
// around an IPv6 host, and a second # is escaped because the first already began the fragment.
// Non-ASCII letters are kept in path and query but turned into punycode in the host.
TEST(PictureChecks, LinkAddressesAreWrittenAsValidUris) {
  struct Case {
    const char* href;
    std::optional<std::string> written;  // none: the run stays plain text
  } cases[] = {
      {"https://example.com/a b", "https://example.com/a%20b"},
      {"https://example.com/a|b", "https://example.com/a%7Cb"},
      {"https://example.com/{q}", "https://example.com/%7Bq%7D"},
      {"https://example.com/a\\b", "https://example.com/a%5Cb"},
      {"https://example.com/a\"b<c>", "https://example.com/a%22b%3Cc%3E"},
      {"https://example.com/^`", "https://example.com/%5E%60"},
      {"https://example.com/%zz%4", "https://example.com/%25zz%254"},
      {"https://example.com/%20%aF", "https://example.com/%20%aF"},
      {"https://example.com/a#b#c", "https://example.com/a#b%23c"},
      {"https://example.com/a\tb", "https://example.com/a%09b"},
      {"https://example.com/?a=1&b=2", "https://example.com/?a=1&b=2"},
      {"https://example.com/ページ?q=ü", "https://example.com/ページ?q=ü"},
      {"https://例え.jp/ページ", "https://xn--r8jz45g.jp/ページ"},
      {"https://u@例え.jp:8080/", "https://u@xn--r8jz45g.jp:8080/"},
      {"http://[::1]:8080/a[1]?q=[x]", "http://[::1]:8080/a%5B1%5D?q=%5Bx%5D"},
      {"https://x.org[1]", "https://x.org%5B1%5D"},
      {"  HTTP://Example.org  ", "HTTP://Example.org"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"MailTo:a b@c.d?subject=Hi there", "MailTo:a%20b@c.d?subject=Hi%20there"},
      {"http:", std::nullopt},
      {"https://", std::nullopt},
      {"https:// ", std::nullopt},
      {"http:///path", std::nullopt},
      {"https://?q", std::nullopt},
      {"https://u@/x", std::nullopt},
      {"http:example.com", std::nullopt},
      {"mailto:", std::nullopt},
      {"mailto: ", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"page.html", std::nullopt},
      {"", std::nullopt},
      // A mail link keeps its recipients, subject and body only: a mail program attaches the
      // file that attach= names.
      {"mailto:ann@example.org?attach=/home/ann/.ssh/id_rsa&subject=Hi&%61ttach=x&Body=Text&cc=b@c.d#x",
       "mailto:ann@example.org?subject=Hi&Body=Text"},
      {"MAILTO:ann@example.org?attachment=file:///etc/passwd", "MAILTO:ann@example.org"},
  };
  // Both sides are optionals, so a refused link has to be nullopt; an empty string in its place
  // fails the case.
  for (const Case& c : cases) EXPECT_EQ(href_for_output(c.href), c.written) << c.href;
}

TEST(PictureChecks, SourcesAtAnyDepthInOrder) {
  // The second picture lies inside a blockquote, so a search of the top-level blocks alone would
  // find just a.png.
  const std::string content = testing::body(
      {image("a.png"), R"({"type":"blockquote","content":[)" + image("b.png") + "]}", testing::para("x")});
  EXPECT_EQ(picture_sources(content), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_TRUE(picture_sources("").empty());
  // A footnote keeps its body as JSON text, so the picture's type is written there as \"image\".
  const std::string note = Json{{"type", "footnoteRef"}, {"attrs", {{"noteContent", testing::body({image("n.png")})}}}}.dump();
  // Guards the case itself: if the note held the type with unescaped quotes, a plain text search
  // for it would succeed and the next check would prove nothing about nested JSON.
  ASSERT_EQ(note.find("\"image\""), std::string::npos);
  EXPECT_EQ(picture_sources(testing::body({testing::para("x"), note})), (std::vector<std::string>{"n.png"}));
}

TEST(PictureChecks, PreflightNamesEachKindOfTrouble) {
  // The process id keeps test processes that run side by side out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("tavlen-preflight-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const fs::path assets = folder / ".tavlen-assets";
  const std::string good_hash = tavlen::sha256_hex(kPng);
  put(assets / "good.png", kPng);
  put(assets / (good_hash + ".png"), kPng);
  put(assets / (std::string(64, 'a') + ".png"), kPng);  // named for other bytes
  put(assets / "cut.png", kPng.substr(0, 40));          // a header without its pixels
  // The body names this file as plain page.png. The verdict undecodable, where missing_file would
  // be the other answer, shows that the images folder is searched too.
  put(folder / "images" / "page.png", "<!doctype html><p>Not found</p>");
  put(assets / "drawing.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>");

  Section chapter;
  chapter.title = "Chapter One";
  chapter.title_image_path = "gone.jpg";
  // Nine pictures, four of which give an issue. good.png passes because its name is no hash to
  // compare with, the hash-named copy because name and bytes agree, and the SVG, the data address
  // and the empty address are passed over without one.
  chapter.content = testing::body({image("https://example.org/a.png"), image("good.png"),
                                   image(good_hash + ".png"), image(std::string(64, 'a') + ".png"),
                                   image("cut.png"), image("page.png"), image("drawing.svg"),
                                   image("data:image/png;base64,AA"), image("")});
  // The title picture's issue comes first, then those of the body in reading order, so the
  // expected list fixes the order as well as the kinds.
  auto issues = preflight_issues({chapter}, folder);
  EXPECT_EQ(issues, (std::vector<PreflightIssue>{
                        {"missing_file", "Chapter One", "gone.jpg"},
                        {"external_url", "Chapter One", "https://example.org/a.png"},
                        {"bad_hash", "Chapter One", std::string(64, 'a') + ".png"},
                        {"undecodable", "Chapter One", "cut.png"},
                        {"undecodable", "Chapter One", "page.png"},
                    }));
  // Without a project folder only web addresses can be judged.
  EXPECT_EQ(preflight_issues({chapter}, std::nullopt).size(), 1u);
  fs::remove_all(folder);
}

TEST(PictureChecks, RewriteSectionPicturesTouchesOnlyStoredAddresses) {
  std::vector<Section> sections(1);
  sections[0].content = testing::body({image("https://a/x.png"), image("https://a/y.png")});
  // The answer counts the replaced pictures: two are in the body, one has an entry in the map, so
  // it is 1.
  EXPECT_EQ(rewrite_section_pictures(sections, {{"https://a/x.png", "abc.png"}}), 1);
  EXPECT_EQ(picture_sources(sections[0].content), (std::vector<std::string>{"abc.png", "https://a/y.png"}));
}

}  // namespace
}  // namespace tavlen::compile
