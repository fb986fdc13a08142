// The RIS reader over small texts made here.
#include "citations/ris_import.h"

#include <gtest/gtest.h>

namespace tavlen::citations {
namespace {

// This returns a value, so gtest's fatal ASSERT macros, which need a void function, cannot be
// used. A wrong count is recorded as a failure and a default source goes back, so the caller's
// checks still run.
CitationSource only_record(std::string_view text) {
  auto read = import_ris(text);
  EXPECT_TRUE(read.ok()) << read.error();
  if (!read.ok() || read->size() != 1) {
    ADD_FAILURE() << "expected one record";
    return {};
  }
  return read->front();
}

TEST(RisImport, ReadsRecordsInOrderWithTheirFields) {
  // AU and A1 feed one list in file order, ED and A2 the other, and an empty A2 still adds an
  // empty name. PY comes before Y1, so its 2020 stands, cut from "2020/05/01/".
  auto read = import_ris(
      "TY  - JOUR\n"
      "TI  - Hobbits at home\n"
      "AU  - Smith, John\n"
      "A1  - Jones, Ann\n"
      "ED  - Ed, Itor\n"
      "A2  - \n"
      "PY  - 2020/05/01/\n"
      "Y1  - 1999\n"
      "JO  - Journal of Halflings\n"
      "PB  - Shire Press\n"
      "CY  - Hobbiton\n"
      "VL  - 7\n"
      "IS  - 2\n"
      "SP  - 12\n"
      "EP  - 34\n"
      "ET  - 2nd\n"
      "DO  - 10.1000/xyz\n"
      "SN  - 978-0-14-118776-1\n"
      "UR  - https://example.org/h\n"
      "AB  - An abstract\n"
      "N1  - The note\n"
      "ID  - ignored\n"
      "KW  - ignored\n"
      "ER  - \n"
      "TY  - BOOK\n"
      "TI  - Second\n"
      "ER  -\n");
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), 2u);
  CitationSource expected;
  // Made from the first author's family part and the year; the record's own ID line has no part in
  // it.
  expected.id = "smith2020";
  expected.source_type = "article-journal";
  expected.title = "Hobbits at home";
  expected.authors = {"Smith, John", "Jones, Ann"};
  expected.editors = {"Ed, Itor", ""};
  expected.year = "2020";
  expected.container_title = "Journal of Halflings";
  expected.publisher = "Shire Press";
  expected.publisher_place = "Hobbiton";
  expected.volume = "7";
  expected.issue = "2";
  expected.pages = "12-34";
  expected.edition = "2nd";
  expected.doi = "10.1000/xyz";
  expected.isbn = "978-0-14-118776-1";
  expected.url = "https://example.org/h";
  expected.note = "The note";  // a later AB, N1 or N2 replaces the earlier one
  EXPECT_EQ((*read)[0], expected);
  // With no author and no year, the title's first word and "nd" make up the id.
  EXPECT_EQ((*read)[1].id, "secondnd");
  EXPECT_EQ((*read)[1].source_type, "book");
}

// Codes match by exact case, so "jour" ends up as "book", just as an empty value does.
TEST(RisImport, TypeTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"JOUR", "article-journal"}, {"EJOUR", "article-journal"}, {"CHAP", "chapter"}, {"WEB", "webpage"},
      {"ELEC", "webpage"}, {"ICOMM", "webpage"}, {"THES", "thesis"}, {"RPRT", "report"},
      {"NEWS", "article-newspaper"}, {"MGZN", "article-newspaper"}, {"CONF", "paper-conference"},
      {"CPAPER", "paper-conference"}, {"MPCT", "video"}, {"VIDEO", "video"}, {"BOOK", "book"},
      {"GEN", "book"}, {"", "book"}, {"jour", "book"},
  };
  for (const auto& [ty, type] : cases) EXPECT_EQ(only_record("TY  - " + ty + "\nER  - \n").source_type, type) << ty;
}

TEST(RisImport, FieldRules) {
  struct Case {
    std::string lines;  // inside one JOUR record
    // A pointer to member lets one table check different fields as long as they are of type
    // std::string; the author list needs its own check after the loop.
    std::string CitationSource::* field;
    std::string expected;
  };
  // For the year the first non-empty value wins; for title, container and note the last one does.
  // SN is dropped when it has the ISSN shape of four digits, a hyphen, three digits and a digit or
  // x, so "0028-083Y" and the value with "(print)" stay. A continuation line is trimmed and joined
  // to the text before it with one space, blank lines being skipped, but after AU or the
  // lower-case tag it is dropped.
  const std::vector<Case> cases = {
      {"SP  - 12\nEP  - 34\n", &CitationSource::pages, "12-34"},
      {"EP  - 34\nSP  - 12\n", &CitationSource::pages, "12-34"},
      {"SP  - 12\n", &CitationSource::pages, "12"},
      {"PY  - 2019///\n", &CitationSource::year, "2019"},
      {"PY  - n.d.\n", &CitationSource::year, "n.d."},
      {"PY  - 2019\nY1  - 2020\n", &CitationSource::year, "2019"},
      {"PY  - \nY1  - 2020\n", &CitationSource::year, "2020"},
      {"DA  - circa 850\nPY  - 1999\n", &CitationSource::year, "circa 850"},
      {"SN  - 0028-0836\n", &CitationSource::isbn, ""},
      {"SN  - 1234-567x\n", &CitationSource::isbn, ""},
      {"SN  - 978-0-14-118776-1\n", &CitationSource::isbn, "978-0-14-118776-1"},
      {"SN  - 0028-0836 (print)\n", &CitationSource::isbn, "0028-0836 (print)"},
      {"SN  - 0028-083Y\n", &CitationSource::isbn, "0028-083Y"},
      {"TI  - A title\n   that continues  \n", &CitationSource::title, "A title that continues"},
      {"T1  - One\n two\n\n\tthree\n", &CitationSource::title, "One two three"},
      {"TI  - First\nTI  - Second\n", &CitationSource::title, "Second"},
      {"TI  - Title\nAU  - Smith\n  not a title\n", &CitationSource::title, "Title"},
      {"AB  - Abstract\nN1  - Note\n", &CitationSource::note, "Note"},
      {"N2  - Long\n  note\n", &CitationSource::note, "Long note"},
      {"TI  - Title\nxx  - lower-case tag\n  stray\n", &CitationSource::title, "Title"},
      {"TI  -    Spaced   \n", &CitationSource::title, "Spaced"},
      {"TI - One space is no tag\n", &CitationSource::title, ""},
      {"JF  - Nature\nT2  - Science\n", &CitationSource::container_title, "Science"},
      {"PP  - Leeds\n", &CitationSource::publisher_place, "Leeds"},
  };
  for (const auto& c : cases) EXPECT_EQ(only_record("TY  - JOUR\n" + c.lines + "ER  - \n").*c.field, c.expected) << c.lines;
  // Author lines take no continuation, so "John" is lost. The record has no ER and is closed by
  // the end of the text.
  EXPECT_EQ(only_record("TY  - JOUR\nAU  - Smith\n  John\n").authors, std::vector<std::string>{"Smith"});
}

TEST(RisImport, RecordBoundaries) {
  struct Case {
    std::string text;
    std::vector<std::string> titles;  // of the records read, in order
  };
  // A new TY closes an open record, as the end of the text does. Lines before the first TY or
  // after ER belong to no record, so the third case yields one record with an empty title.
  const std::vector<Case> cases = {
      {"TY  - BOOK\nTI  - No end line", {"No end line"}},
      {"TY  - BOOK\nTI  - A\nTY  - BOOK\nTI  - B\nER  - \n", {"A", "B"}},
      {"TI  - Before\nTY  - BOOK\nER  - \nTI  - After\n  more\n", {""}},
      {"\xEF\xBB\xBFTY  - BOOK\r\nTI  - Marked\r\n  and continued\r\nER  - \r\n", {"Marked and continued"}},
      {"TY  - BOOK\rTI  - Lone CR\rER  - ", {""}},  // one line: a TY with the value "BOOK\rTI  - ..."
  };
  for (const auto& c : cases) {
    auto read = import_ris(c.text);
    ASSERT_TRUE(read.ok()) << c.text;
    std::vector<std::string> titles;
    for (const auto& s : *read) titles.push_back(s.title);
    EXPECT_EQ(titles, c.titles) << c.text;
  }
  // The lone CRs keep the whole text one type line, whose value is no known type.
  EXPECT_EQ(import_ris("TY  - JOUR\rTI  - x")->front().source_type, "book");
}

TEST(RisImport, ByteOrderMarkAndCrLfReadAsWithout) {
  std::string plain = "TY  - JOUR\nAU  - Smith, J.\nPY  - 2020\nTI  - Title\n  more\nER  - \n";
  // The escape \xBF ends before the T because T is no hex digit; a tag starting with A to F in
  // this place would be read as part of the escape.
  std::string marked = "\xEF\xBB\xBFTY  - JOUR\r\nAU  - Smith, J.\r\nPY  - 2020\r\nTI  - Title\r\n  more\r\nER  - \r\n";
  EXPECT_EQ(*import_ris(marked), *import_ris(plain));
}

TEST(RisImport, SameAuthorAndYearGiveTheSameId) {
  // The reader leaves repeated ids alone. Telling them apart is the work of merge_import, which
  // turns the second one into "smith2020-2".
  auto read = import_ris("TY  - BOOK\nAU  - Smith, A.\nPY  - 2020\nID  - one\nER  - \n"
                         "TY  - BOOK\nAU  - Smith, B.\nPY  - 2020\nID  - two\nER  - \n");
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].id, "smith2020");
  EXPECT_EQ((*read)[1].id, "smith2020");
}

// Text without a record is an error, not an empty list. A tag needs capitals and two spaces before
// its hyphen, so neither the lower-case text nor "TY - JOUR" starts a record.
TEST(RisImport, NoRecords) {
  for (std::string text : {"", "\n\n", "\xEF\xBB\xBF", "ty  - JOUR\nti  - Lower case\ner  - \n",
                           "TI  - Title without a type\nER  - \n", "TY - JOUR\n"}) {
    auto read = import_ris(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error(), "No records found in that .ris file.");
  }
}

}  // namespace
}  // namespace tavlen::citations
