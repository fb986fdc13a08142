// Sources to CSL-JSON items and back, and the year, id and TeX helpers.
#include "citations/source_entry.h"

#include <gtest/gtest.h>

namespace tavlen::citations {
namespace {

CitationSource source(std::string type) {
  CitationSource s;
  s.id = "k";
  s.source_type = std::move(type);
  return s;
}

TEST(SourceToEntry, KeyTypeAndContainer) {
  struct Case {
    std::string id, type, container;
    std::string key, item_type;
    bool has_container;
  };
  // The id is trimmed, and an empty one becomes "untitled". The container is written for journal
  // and newspaper articles, chapters, conference papers and web pages, and left out when blank.
  // "video" is renamed to "motion_picture", and a type that is unknown or in other case, such as
  // "Chapter", is written as "book" and loses its container like a book.
  const std::vector<Case> cases = {
      {"  smith2020 ", "article-journal", "Nature", "smith2020", "article-journal", true},
      {"", "chapter", "Big Book", "untitled", "chapter", true},
      {"k", "paper-conference", "Proc", "k", "paper-conference", true},
      {"k", "article-newspaper", "Times", "k", "article-newspaper", true},
      {"k", "webpage", "Site", "k", "webpage", true},
      {"k", "webpage", "   ", "k", "webpage", false},
      {"k", "book", "Series", "k", "book", false},
      {"k", "thesis", "X", "k", "thesis", false},
      {"k", "report", "X", "k", "report", false},
      {"k", "interview", "X", "k", "interview", false},
      {"k", "video", "X", "k", "motion_picture", false},
      {"k", "Chapter", "X", "k", "book", false},
      {"k", "", "X", "k", "book", false},
      {"k", "zine", "X", "k", "book", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + "/" + c.id);
    CitationSource s = source(c.type);
    s.id = c.id;
    s.container_title = c.container;
    Json item = source_to_entry(s);
    EXPECT_EQ(item["id"], c.key);
    EXPECT_EQ(item["type"], c.item_type);
    EXPECT_EQ(item.contains("container-title"), c.has_container);
    if (c.has_container) {
      EXPECT_EQ(item["container-title"], c.container);
    }
  }
}

TEST(SourceToEntry, ShortTitles) {
  // An empty second value means that the key must be absent. The cut is at the first colon
  // followed by a space, and both sides need text: " A :  B: C " gives "A", while "Title:Subtitle"
  // lacks the space and ": Subtitle" has nothing in front.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Dune: The Novel", "Dune"}, {" A :  B: C ", "A"}, {": Subtitle", ""}, {"Title:   ", ""},
      {"Title:Subtitle", ""},      {"Plain", ""},
  };
  for (const auto& [title, short_title] : cases) {
    SCOPED_TRACE(title);
    CitationSource s = source("book");
    s.title = title;
    Json item = source_to_entry(s);
    if (short_title.empty()) {
      EXPECT_FALSE(item.contains("title-short"));
    } else {
      EXPECT_EQ(item["title-short"], short_title);
    }
  }
  CitationSource s = source("book");
  s.title = "  Dune: The Novel ";
  EXPECT_EQ(source_to_entry(s)["title"], "Dune: The Novel");
}

TEST(SourceToEntry, Names) {
  CitationSource s = source("book");
  // One comma splits family from given name, two put the suffix between them, and further commas
  // stay in the given name, so "A, B, C, D" gives "C, D". A name without a comma is kept whole as
  // the family part. Blank names and those with an empty family part are dropped.
  s.authors = {"  ", "Le Guin, Ursula K.", "World Health Organization", "King, Jr., Martin Luther",
               "A, B, C, D", "Ursula Le Guin", " , Given"};
  Json item = source_to_entry(s);
  EXPECT_EQ(item["author"], Json::parse(R"([
    {"family": "Le Guin", "given": "Ursula K."},
    {"family": "World Health Organization"},
    {"family": "King", "given": "Martin Luther", "suffix": "Jr."},
    {"family": "A", "given": "C, D", "suffix": "B"},
    {"family": "Ursula Le Guin"}])"));
  // A list of blanks counts as no names, so the key is left out instead of holding an empty array.
  s.editors = {" ", ""};
  s.authors = {};
  item = source_to_entry(s);
  EXPECT_FALSE(item.contains("author"));
  EXPECT_FALSE(item.contains("editor"));
}

TEST(SourceToEntry, PublisherNumbersAndUrl) {
  CitationSource thesis = source("thesis");
  // A thesis writes its organization as the publisher; the book below has one too and must not.
  thesis.organization = "University of Leeds";
  Json item = source_to_entry(thesis);
  EXPECT_EQ(item["publisher"], "University of Leeds");

  CitationSource book = source("book");
  book.organization = "University of Leeds";
  // The place is trimmed on writing but the volume keeps its spaces, and the checks below hold
  // both to that.
  book.publisher_place = " London ";
  book.volume = " 3 ";
  book.pages = "12-15";
  book.year = "c. 1850?";
  book.url = "not a web address";
  // The access year depends on the address: without a usable URL this readable year is left out
  // too. The reverse does not hold, as "last May" below loses the date but keeps the URL.
  book.accessed = "2020";
  item = source_to_entry(book);
  EXPECT_FALSE(item.contains("publisher"));
  EXPECT_EQ(item["publisher-place"], "London");
  EXPECT_EQ(item["volume"], " 3 ");
  EXPECT_EQ(item["page"], "12-15");
  EXPECT_EQ(item["issued"], Json::parse(R"({"date-parts": [[1850]]})"));
  EXPECT_FALSE(item.contains("URL"));
  EXPECT_FALSE(item.contains("accessed"));

  book.url = " https://example.org/a?b=1 ";
  book.accessed = "last May";
  item = source_to_entry(book);
  EXPECT_EQ(item["URL"], "https://example.org/a?b=1");
  EXPECT_FALSE(item.contains("accessed"));
  book.accessed = "May 2021";
  EXPECT_EQ(source_to_entry(book)["accessed"], Json::parse(R"({"date-parts": [[2021]]})"));
  book.url = "zotero://select/items/1";  // a scheme the URL reader does not know is still an address
  EXPECT_EQ(source_to_entry(book)["URL"], "zotero://select/items/1");
}

TEST(EntryToSource, TypesPersonsAndFallbacks) {
  // Reading is narrower than writing: three article types become "article-journal", and
  // "interview", which source_to_entry writes as it stands, comes back as "book".
  const std::vector<std::pair<std::string, std::string>> types = {
      {"article-journal", "article-journal"}, {"article", "article-journal"}, {"article-magazine", "article-journal"},
      {"paper-conference", "paper-conference"}, {"chapter", "chapter"}, {"report", "report"}, {"thesis", "thesis"},
      {"webpage", "webpage"}, {"article-newspaper", "article-newspaper"}, {"motion_picture", "video"},
      {"interview", "book"}, {"", "book"}};
  for (const auto& [type, expected] : types) {
    EXPECT_EQ(entry_to_source(Json{{"id", "k"}, {"type", type}}).source_type, expected) << type;
  }

  Json item = Json::parse(R"({
    "id": "beet", "type": "article-journal", "title": "Symphonies",
    "author": [{"family": "Beethoven", "non-dropping-particle": "van", "given": "Ludwig"}, {"family": "others"},
               {"literal": "Vienna Society"}, 7],
    "editor": [{"family": "Ed", "given": "A."}], "translator": [{"family": "Tr", "given": "B."}],
    "issued": {"date-parts": [[1808, 12]]}, "container-title": "Music", "publisher": "Penguin",
    "publisher-place": "London", "volume": 5, "issue": "2", "page": "1-9", "edition": 2, "DOI": "10.1/x",
    "URL": "https://x.org", "accessed": {"date-parts": [["2020"]]}, "note": "n", "genre": "g", "title-short": 3})");
  CitationSource s = entry_to_source(item);
  EXPECT_EQ(s.id, "beet");
  // The particle "van" is lost, the family name "others" and the bare 7 are skipped, and a literal
  // name is taken whole.
  EXPECT_EQ(s.authors, (std::vector<std::string>{"Beethoven, Ludwig", "Vienna Society"}));
  EXPECT_EQ(s.editors, (std::vector<std::string>{"Ed, A."}));
  EXPECT_EQ(s.year, "1808");
  EXPECT_EQ(s.container_title, "Music");
  EXPECT_EQ(s.publisher, "Penguin");
  EXPECT_EQ(s.publisher_place, "London");
  // Numbers in the item are turned into text, so the 5 given as a number and the issue given as
  // "2" end up in the same form.
  EXPECT_EQ(s.volume, "5");
  EXPECT_EQ(s.issue, "2");
  EXPECT_EQ(s.pages, "1-9");
  EXPECT_EQ(s.edition, "2");
  EXPECT_EQ(s.url, "https://x.org");
  EXPECT_EQ(s.accessed, "2020");
  EXPECT_EQ(s.translators, (std::vector<std::string>{"Tr, B."}));
  EXPECT_FALSE(s.include_uncited);

  // Mirrors the writing side: the publisher of a thesis goes back to the organization, and the
  // publisher stays empty. The year is searched for in the raw date text.
  CitationSource thesis = entry_to_source(Json::parse(
      R"({"id": "t", "type": "thesis", "publisher": "University of Leeds", "issued": {"raw": "Spring 1999"}})"));
  EXPECT_EQ(thesis.organization, "University of Leeds");
  EXPECT_EQ(thesis.publisher, "");
  EXPECT_EQ(thesis.year, "1999");
  // A value that is no object gives a default source instead of an error.
  EXPECT_EQ(entry_to_source(Json("not an item")), CitationSource{});
}

TEST(EntryToSource, RoundTripKeepsWhatTheFormHolds) {
  // Filled by position in the order CitationSource takes its fields, so a field added in the
  // middle shifts the values after it. The whole record is compared, so a value lost in either
  // direction fails the test.
  CitationSource s{"smith2020", "chapter", "On Things", {"Smith, Jane", "Acme"}, {"Doe, J."}, {}, "2020",
                   "Big Book", "Penguin", "London", "3", "2", "10-20", "2nd", "10.1/x", "978-3", "https://x.org",
                   "2021", "essay", "", "a note", false};
  EXPECT_EQ(entry_to_source(source_to_entry(s)), s);
  CitationSource report = source("report");
  report.organization = "WHO";
  EXPECT_EQ(entry_to_source(source_to_entry(report)), report);
}

TEST(ParseYear, Cases) {
  // The first four digits in a row that pass as a year count, with no check of what follows, so
  // "12345" gives 1234. 0999 and 3000 are passed over, and "circa 850" has too few digits.
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"2019", 2019}, {"c. 1850?", 1850}, {"0999 1987", 1987}, {"12345", 1234}, {"n.d.", std::nullopt},
      {"circa 850", std::nullopt}, {"", std::nullopt}, {"3000 or 2999", 2999}, {"ø1999", 1999}, {"19 99", std::nullopt},
  };
  for (const auto& [text, year] : cases) EXPECT_EQ(parse_year(text), year) << text;
}

TEST(SuggestId, Cases) {
  struct Case {
    std::vector<std::string> authors;
    std::string title, year;
    std::uint32_t counter;
    std::string id;
  };
  // The first author decides. If it is blank, the title's first word is used without a look at the
  // second author; if it has text but no letters or digits, the base is "source" even though there
  // is a title. A year that cannot be read becomes "nd", and counter 0 adds no suffix.
  const std::vector<Case> cases = {
      {{"Ødegård, Kari"}, "", "2019", 0, "ødegård2019"},
      {{}, "The Long Road", "n.d.", 0, "thend"},
      {{"\u2014"}, "Title", "2001", 0, "source2001"},
      {{"Smith, J."}, "", "2020", 2, "smith2020-2"},
      {{"  ", "Later, A."}, "  Über alles", "", 1, "übernd-1"},
      {{}, "", "", 0, "sourcend"},
      {{"O'Brien-Hay, T."}, "", "1999", 0, "obrienhay1999"},
  };
  for (const auto& c : cases) {
    CitationSource s;
    s.authors = c.authors;
    s.title = c.title;
    s.year = c.year;
    EXPECT_EQ(suggest_id(s, c.counter), c.id) << c.id;
  }
}

TEST(TexMarks, Cases) {
  // The longest run of hyphens is taken first, so "----" is an em dash and a spare hyphen. A
  // straight single quote changes just when a backtick is open, and closes it: in "`Don't go'" the
  // apostrophe uses it up and the later mark stays straight.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"``Quoted'' --- text", "\u201CQuoted\u201D \u2014 text"},
      {"`single' quote", "\u2018single\u2019 quote"},
      {"don't", "don't"},
      {"`Don't go' she said", "\u2018Don\u2019t go' she said"},
      {"pages 1--9 ----", "pages 1\u20139 \u2014-"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tex_marks(in), out) << in;
}

}  // namespace
}  // namespace tavlen::citations
