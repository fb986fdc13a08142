// What an export decides once for every writer: the book's direction and digits, where the
// automatic contents page stands, and the sections' bodies parsed once.
#include "compile/book_facts.h"

#include <gtest/gtest.h>

#include "common/json.h"
#include "compile/tests/section_fixture.h"

namespace tavlen::compile {
namespace {

namespace rtl = bookparts::rtl;

using testing::section;

// An empty dir leaves the attrs key out altogether, so the block states no direction and the
// result rests on the language and the letters. With "rtl" the mark alone has to count, since the
// words stay Latin.
std::string paragraph(const std::string& text, const std::string& dir = "") {
  Json para{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}};
  if (!dir.empty()) para["attrs"] = Json{{"dir", dir}};
  return Json{{"type", "doc"}, {"content", Json::array({para})}}.dump();
}

TEST(BookFacts, DirectionByLanguageAndRightToLeftTextAnywhereInTheBook) {
  struct Case {
    const char* what;
    std::string language;
    std::string title;
    Section chapter;
    // The base direction follows the language alone: an English book with Hebrew in it is still
    // expected as Ltr.
    rtl::Dir book;
    // Wider than the base direction: true for a book in a right-to-left language, and also for a
    // left-to-right one as soon as a title, a letter of the text or a block's mark runs right to
    // left.
    bool active;
    rtl::DigitStyle digits;
  } cases[] = {
      {"plain English", "en", "Book", section("One", "chapter", paragraph("Words.")), rtl::Dir::Ltr, false,
       rtl::DigitStyle::Western},
      {"an Arabic book", "ar-EG", "Book", section("One", "chapter", paragraph("Words.")), rtl::Dir::Rtl, true,
       rtl::DigitStyle::ArabicIndic},
      {"Hebrew in the text", "en", "Book", section("One", "chapter", paragraph("שלום")), rtl::Dir::Ltr, true,
       rtl::DigitStyle::Western},
      // Stored as an escape: only the parsed text shows the letter.
      {"escaped Hebrew in the text", "en", "Book",
       section("One", "chapter", R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"\u05e9"}]}]})"),
       rtl::Dir::Ltr, true, rtl::DigitStyle::Western},
      {"a block marked right to left", "en", "Book", section("One", "chapter", paragraph("Words.", "rtl")),
       rtl::Dir::Ltr, true, rtl::DigitStyle::Western},
      {"a Hebrew section title", "en", "Book", section("שלום", "chapter", paragraph("Words.")), rtl::Dir::Ltr, true,
       rtl::DigitStyle::Western},
      {"a Hebrew book title", "en", "שלום", section("One", "chapter", paragraph("Words.")), rtl::Dir::Ltr, true,
       rtl::DigitStyle::Western},
      {"a Persian book", "fa", "Book", section("One", "chapter", ""), rtl::Dir::Rtl, true,
       rtl::DigitStyle::ExtendedArabicIndic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompileMeta meta;
    meta.language = c.language;
    meta.title = c.title;
    style::ProjectStyleConfig style;
    // With automatic digits the language picks the style: "ar-EG" gives ArabicIndic, "fa" gives
    // ExtendedArabicIndic, and "en" stays Western even where Hebrew turns active on.
    style.number_digits = style::NumberDigits::automatic;
    SectionBodies bodies;
    // The section under test stands second, behind a title page with a Latin title, so the search
    // has to go past the first section to find its Hebrew.
    const BookFacts facts = decide_book(meta, {}, {section("Title", "title_page"), c.chapter}, style, bodies);
    EXPECT_EQ(facts.direction.book, c.book);
    EXPECT_EQ(facts.direction.active, c.active);
    EXPECT_EQ(facts.direction.digits, c.digits);
  }
}

// The export's language decides, not the language the style keeps beside it.
TEST(BookFacts, TheExportsLanguageDecides) {
  CompileMeta meta;
  meta.language = "en";
  style::ProjectStyleConfig style;
  // If this value were consulted, the book would come out as Rtl and active, like the Arabic book
  // above, and both expectations would fail.
  style.book_metadata.language = "ar";
  SectionBodies bodies;
  const BookFacts facts = decide_book(meta, {}, {section("One", "chapter", paragraph("Words."))}, style, bodies);
  EXPECT_EQ(facts.direction.book, rtl::Dir::Ltr);
  EXPECT_FALSE(facts.direction.active);
}

// A writer's bodies find the export's parsed bodies by their text and parse only what they lack.
TEST(BookFacts, BodiesAreParsedOnceAndFoundByTheirText) {
  const std::vector<Section> book = {section("One", "chapter", paragraph("First.")),
                                     section("Two", "chapter", paragraph("Second."))};
  const SectionBodies exported(book);
  // run looks into exported through this pointer, so exported has to be declared first and outlive
  // it.
  SectionBodies run(&exported);
  const document::TiptapDoc& first = run.of(book[0].content);
  // Compares addresses, not values: a second parse of the same text would be equal but would sit
  // elsewhere.
  EXPECT_EQ(&first, exported.find(book[0].content));
  EXPECT_EQ(first, document::TiptapDoc::parse(book[0].content));
  const std::string other = paragraph("A text of the writer's own.");
  EXPECT_EQ(exported.find(other), nullptr);
  const document::TiptapDoc& own = run.of(other);
  // The first call parses the text and the second must return that same object, so run keeps what
  // it parsed itself.
  EXPECT_EQ(&own, &run.of(other));
  // Asked again after run has parsed the text: the addition stays with run and the export's bodies
  // are unchanged.
  EXPECT_EQ(exported.find(other), nullptr);
}

// The kinds of the book's sections in order, then the contents page's place.
TEST(BookFacts, TheContentsPageFollowsThePagesThatOpenTheBook) {
  struct Case {
    std::vector<std::string> kinds;
    bool include_toc;
    std::optional<std::size_t> at;
  } cases[] = {
      {{"title_page", "dedication", "copyright", "epigraph", "foreword", "preface", "chapter"}, true, 6},
      {{"title_page", "part", "chapter", "copyright"}, true, 1},
      {{"chapter", "chapter"}, true, 0},
      {{"title_page", "copyright"}, true, 2},  // nothing else: after the last section
      {{}, true, 0},
      {{"title_page", "toc", "chapter"}, true, std::nullopt},  // the book's own contents page
      {{"title_page", "chapter"}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Section> book;
    // The index is appended to the kind, as in "chapter0" and "chapter1", so sections of the same
    // kind still differ.
    for (const std::string& kind : c.kinds) book.push_back(section(kind + std::to_string(book.size()), kind));
    CompileOptions options;
    options.include_toc = c.include_toc;
    EXPECT_EQ(contents_page_at(book, options), c.at) << ::testing::PrintToString(c.kinds);
  }
}

}  // namespace
}  // namespace tavlen::compile
