// The special-page catalogue, the matter tests, the copyright placeholders, the full-page picture
// settings and the paper of a locale.
#include "bookparts/paper_size.h"
#include "bookparts/special_page.h"

#include <gtest/gtest.h>

#include <set>

using namespace tavlen::bookparts;
using namespace tavlen::bookparts::special_page;
using tavlen::Json;

namespace {

// Both predicates are checked for each catalogue type in both directions, so a type that slips
// into the wrong group fails just as a missing one does.
TEST(SpecialPages, FrontAndBackMatterAreExactlyTheirSets) {
  const std::set<std::string_view> front = {"toc",       "preface",    "epigraph",  "foreword",
                                            "copyright", "title_page", "dedication"};
  const std::set<std::string_view> back = {"index",     "teaser",     "also_by",      "glossary",
                                           "book_club", "references", "about_author", "acknowledgments"};
  // The 7 front names, the 8 back names and full_page_image make 16. A type added to the catalogue
  // fails here first, so whoever adds it has to decide which group it belongs to.
  ASSERT_EQ(special_page_types().size(), 16u);
  for (std::string_view type : special_page_types()) {
    // A set's count is 0 or 1, so the comparison gives the expected answer directly, and a type in
    // neither set must be refused by both calls.
    EXPECT_EQ(is_special_frontmatter(type), front.count(type) == 1) << type;
    EXPECT_EQ(is_special_backmatter(type), back.count(type) == 1) << type;
  }
  // The full-page picture is neither; neither are other kinds, near misses or the empty type.
  for (std::string_view type : {"full_page_image", "chapter", "Title_Page", "index ", ""}) {
    EXPECT_FALSE(is_special_frontmatter(type)) << type;
    EXPECT_FALSE(is_special_backmatter(type)) << type;
  }
}

// The table is written by hand, not taken from special_page_types(), so a new type needs its own
// row here. The last two rows, "chapter" and the empty type, pin the fallback title for types
// outside the catalogue.
TEST(SpecialPages, CatalogueNamesEveryTypeAndStartsItWithAValidDocument) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"title_page", "Title Page"},         {"copyright", "Copyright"},
      {"dedication", "Dedication"},         {"epigraph", "Epigraph"},
      {"foreword", "Foreword"},             {"preface", "Preface"},
      {"toc", "Table of Contents"},         {"about_author", "About the Author"},
      {"acknowledgments", "Acknowledgments"}, {"also_by", "Also by the Author"},
      {"teaser", "Coming Next"},            {"book_club", "Book Club Questions"},
      {"glossary", "Glossary"},             {"references", "References"},
      {"index", "Index"},                   {"full_page_image", "Full Page Image"},
      {"chapter", "Special Page"},          {"", "Special Page"}};
  // Compared as text rather than as parsed JSON, so key order and spacing count too.
  const std::string empty_page = R"({"type":"doc","content":[{"type":"paragraph"}]})";
  for (const auto& [type, title] : names) {
    const SpecialPageMeta meta = special_page_meta(type);
    EXPECT_EQ(meta.title, title) << type;
    const Json doc = Json::parse(meta.content);
    EXPECT_EQ(doc["type"], "doc") << type;
    // These two start with content of their own, which is checked after the loop; the unknown
    // types must still start with the empty page.
    if (type != "copyright" && type != "full_page_image") {
      EXPECT_EQ(meta.content, empty_page) << type;
    }
  }
  // Both sides are parsed, so the line breaks inside the expected literal make no difference.
  EXPECT_EQ(Json::parse(special_page_meta("copyright").content),
            Json::parse(R"({"type":"doc","content":[
              {"type":"paragraph","content":[{"type":"text","text":"Published by [Publisher Name]"}]},
              {"type":"paragraph","content":[{"type":"text","text":"ISBN: [ISBN]"}]}]})"));
  // A new full-page picture carries the layout the editor writes, and reads back as its default.
  const std::string_view picture = special_page_meta("full_page_image").content;
  EXPECT_EQ(Json::parse(picture)["fullPageImage"],
            Json::parse(R"({"span":"single","beginOn":"right","bleed":true})"));
  // The literal above pins the stored form, and this pins the reading of it: single, beginning on
  // the right, with bleed.
  EXPECT_EQ(FullPageImage::from_content(picture), FullPageImage{});
}

// The same placeholders also stand in a paragraph attribute, a link's href and an image's alt,
// where they must survive as they are.
TEST(SpecialPages, PlaceholdersAreFilledInTextNodesOnly) {
  tavlen::style::BookMetadata book;
  book.publisher = "Quill & Co";
  book.isbn = "978-0-00-000000-2";
  const std::string content = R"({"type":"doc","content":[
    {"type":"paragraph","attrs":{"title":"[ISBN]"},"content":[
      {"type":"text","text":"Published by "},
      {"type":"text","text":"[Publisher Name], [Publisher Name]","marks":[{"type":"bold"}]}]},
    {"type":"paragraph","content":[
      {"type":"text","text":"ISBN: [ISBN]","marks":[{"type":"link","attrs":{"href":"x/[ISBN]"}}]}]},
    {"type":"image","attrs":{"alt":"[Publisher Name]"}}]})";
  const Json filled = Json::parse(fill_copyright_placeholders(content, book));
  const Json& first = filled["content"][0];
  // Each occurrence within one node is replaced, not just the first, and the node's marks stay on
  // it.
  EXPECT_EQ(first["content"][1]["text"], "Quill & Co, Quill & Co");
  EXPECT_EQ(first["content"][1]["marks"], Json::parse(R"([{"type":"bold"}])"));
  EXPECT_EQ(first["attrs"]["title"], "[ISBN]");
  const Json& isbn = filled["content"][1]["content"][0];
  EXPECT_EQ(isbn["text"], "ISBN: 978-0-00-000000-2");
  EXPECT_EQ(isbn["marks"][0]["attrs"]["href"], "x/[ISBN]");
  EXPECT_EQ(filled["content"][2]["attrs"]["alt"], "[Publisher Name]");

  // A value that holds a placeholder itself is put in once, not filled again.
  book.publisher = "[ISBN] Press";
  // The ISBN is still set here, so filling the publisher first and then searching the result again
  // would give "Published by 978-0-00-000000-2 Press".
  EXPECT_EQ(Json::parse(fill_copyright_placeholders(std::string(special_page_meta("copyright").content), book))
                ["content"][0]["content"][0]["text"],
            "Published by [ISBN] Press");
  // Text that does not parse as JSON comes back unchanged, even with a placeholder in it.
  EXPECT_EQ(fill_copyright_placeholders("not json [ISBN]", book), "not json [ISBN]");
  // The byte FF can't occur in UTF-8. The result must still be JSON that parses, with U+FFFD in
  // place of the bad byte.
  book.isbn = "978\xff";
  EXPECT_EQ(Json::parse(fill_copyright_placeholders(std::string(special_page_meta("copyright").content), book))
                ["content"][1]["content"][0]["text"],
            "ISBN: 978\uFFFD");
}

// A line whose placeholders all stay empty is left out: a paragraph of its own, or one line of a
// paragraph with its hard break; a line with a value, or with no placeholder, stays.
TEST(SpecialPages, LinesWithOnlyEmptyPlaceholdersAreLeftOut) {
  // These helpers join strings without escaping, so text passed to them must not hold quotes or
  // backslashes.
  const auto p = [](const std::string& inlines) { return R"({"type":"paragraph","content":[)" + inlines + "]}"; };
  const auto t = [](const std::string& text) { return R"({"type":"text","text":")" + text + R"("})"; };
  const std::string br = R"({"type":"hardBreak"})";
  const auto page = [](const std::string& blocks) { return R"({"type":"doc","content":[)" + blocks + "]}"; };
  // An ISBN of spaces alone counts as empty, just like the publisher that is never set.
  tavlen::style::BookMetadata none;
  none.isbn = "  ";
  tavlen::style::BookMetadata publisher;
  publisher.publisher = "Quill";
  // In the third row the middle line goes with one of its two breaks, so one break still parts the
  // lines around it; in the fourth the last line takes the break before it. In the fifth one value
  // is enough to keep the line, and the empty ISBN leaves " / Quill" with its leading space.
  const struct {
    std::string content;
    // A reference to one of the two books above, which must outlive the table.
    const tavlen::style::BookMetadata& metadata;
    std::string filled;
  } cases[] = {
      {std::string(special_page_meta("copyright").content), none, page("")},
      {std::string(special_page_meta("copyright").content), publisher, page(p(t("Published by Quill")))},
      {page(p(t("Published by [Publisher Name]") + "," + br + "," + t("ISBN: [ISBN]") + "," + br + "," + t("Printed"))),
       publisher, page(p(t("Published by Quill") + "," + br + "," + t("Printed")))},
      {page(p(t("First") + "," + br + "," + t("ISBN: [ISBN]"))), none, page(p(t("First")))},
      {page(p(t("[ISBN] / [Publisher Name]"))), publisher, page(p(t(" / Quill")))},
      {page(p(t("No placeholder")) + "," + R"({"type":"paragraph"})"), none,
       page(p(t("No placeholder")) + "," + R"({"type":"paragraph"})")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json::parse(fill_copyright_placeholders(c.content, c.metadata)), Json::parse(c.filled)) << c.content;
  }
}

TEST(SpecialPages, FullPageImageReadsLikeTheEditor) {
  using Span = FullPageImage::Span;
  using BeginOn = FullPageImage::BeginOn;
  // The member is spliced in as raw JSON, so a row can also store a value of the wrong kind, such
  // as a string where an object belongs.
  const auto with = [](const std::string& member) {
    return R"({"type":"doc","content":[{"type":"paragraph"}],"fullPageImage":)" + member + "}";
  };
  const struct {
    std::string content;
    // Empty braces stand for the default picture. Content that is empty, cut short, an array or
    // without the member must read as that default instead of failing.
    FullPageImage expected;
  } cases[] = {
      // A spread always starts on the left and bleeds, whatever is stored.
      {with(R"({"span":"spread","beginOn":"right","bleed":false})"), {Span::spread, BeginOn::left, true}},
      {with(R"({"span":"single","beginOn":"next","bleed":false})"), {Span::single, BeginOn::next, false}},
      {with(R"({"span":"single","beginOn":"left"})"), {Span::single, BeginOn::left, true}},
      // Unknown or mistyped values fall back member by member; only false turns bleed off.
      {with(R"({"span":"SPREAD","beginOn":3,"bleed":0})"), {Span::single, BeginOn::right, true}},
      {with("{}"), {}},
      {with(R"("spread")"), {}},
      {R"({"type":"doc","content":[{"type":"paragraph"}]})", {}},
      {"", {}},
      {R"({"type":"doc","fullPageImage":{"span":"spread")", {}},
      {"[1,2]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPageImage::from_content(c.content), c.expected) << c.content;
}

// The pairs en_US with en_GB and en_CA with fr_FR show that the region decides and not the
// language; an empty locale gets A4.
TEST(PaperSizes, LetterOnlyWhereTheRegionUsesIt) {
  const std::pair<const char*, PaperSize> cases[] = {
      {"en_US", PaperSize::letter}, {"es_MX", PaperSize::letter}, {"en_CA", PaperSize::letter},
      {"de_DE", PaperSize::a4},     {"en_GB", PaperSize::a4},     {"fr_FR", PaperSize::a4},
      {"", PaperSize::a4}};
  for (const auto& [locale, paper] : cases) EXPECT_EQ(paper_size_for_locale(locale), paper) << locale;
  // The JSON form of the enum is pinned as well, since callers see these names and not the
  // enumerators.
  EXPECT_EQ(Json(PaperSize::letter), "letter");
  EXPECT_EQ(Json(PaperSize::a4), "a4");
}

}  // namespace
