// Merging imported sources into the stored list, as tables of small lists.
#include "citations/import_merge.h"

#include <gtest/gtest.h>

namespace tavlen::citations {
namespace {

// A table row gives its values by position, and the defaults let it stop early: {"b", "Other"}
// leaves the rest empty. A row with an author has to write out the four values between id and
// author, even blank ones.
struct Fields {
  std::string id, title, year, doi, isbn, author;
  Fields(std::string id, std::string title = "", std::string year = "", std::string doi = "", std::string isbn = "",
         std::string author = "")
      : id(std::move(id)), title(std::move(title)), year(std::move(year)), doi(std::move(doi)), isbn(std::move(isbn)),
        author(std::move(author)) {}
};

CitationSource make(const Fields& f) {
  CitationSource s;
  s.id = f.id;
  s.title = f.title;
  s.year = f.year;
  s.doi = f.doi;
  s.isbn = f.isbn;
  // No author gives an empty list, not a list holding one empty name.
  if (!f.author.empty()) s.authors = {f.author};
  return s;
}

std::vector<std::string> ids(const std::vector<CitationSource>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id);
  return out;
}

// Letters and digits of other scripts stay too, as the Greek word and the Arabic digit show. Text
// with neither becomes empty, and the merge must not take two empty titles for a match: "!!" in
// the next table is such a title.
TEST(ImportMerge, Norm) {
  EXPECT_EQ(norm("10.1000/XYZ-123"), "101000xyz123");
  EXPECT_EQ(norm("The Hobbit!"), "thehobbit");
  EXPECT_EQ(norm("ÆSOP Ödegård ΣΟΦΙΑ ٣"), "æsopödegårdσοφια٣");
  EXPECT_EQ(norm(" -- "), "");
}

TEST(ImportMerge, MatchesRefreshInPlaceOrAppend) {
  struct Case {
    std::string name;
    Fields stored, imported;
    bool refreshes;  // otherwise the import is appended
  };
  // "The Hobbit" and "the hobbit!" both reduce to "thehobbit", but the years must agree too, and
  // an empty year agrees just with another empty one. The resolver address reduces to
  // "httpsdoiorg101abc", not "101abc", so it counts as another DOI. An equal id needs a second
  // sign, the same family part or the same title, and is compared exactly: "smith " is not
  // "smith".
  const std::vector<Case> cases = {
      {"same DOI in other case", {"a", "Old", "", "10.1/ABC"}, {"x", "New", "", "10.1/abc"}, true},
      {"DOI against a resolver address", {"a", "", "", "10.1/abc"}, {"x", "", "", "https://doi.org/10.1/abc"}, false},
      {"ISBN with and without hyphens", {"a", "", "", "", "978-0-14-118776-1"}, {"x", "", "", "", "9780141187761"}, true},
      {"title and year", {"a", "The Hobbit", "1937"}, {"x", "the hobbit!", "1937"}, true},
      {"title, one year empty", {"a", "The Hobbit", "1937"}, {"x", "the hobbit!", ""}, false},
      {"title, both years empty", {"a", "The Hobbit", ""}, {"x", "the hobbit!", ""}, true},
      {"empty titles", {"a", "", ""}, {"x", "!!", ""}, false},
      {"id and family part only", {"smith", "A", "", "", "", "Smith, J."}, {"smith", "B", "", "", "", "smith, John"}, true},
      {"id and title without the year", {"k", "Dune", "1965"}, {"k", "DUNE", "1966"}, true},
      {"id alone", {"smith", "A", "", "", "", "Smith, J."}, {"smith", "B", "", "", "", "Jones, A."}, false},
      {"family part without the id", {"a", "A", "", "", "", "Smith"}, {"b", "B", "", "", "", "Smith"}, false},
      {"id with other white space", {"smith", "A", "", "", "", "Smith"}, {"smith ", "B", "", "", "", "Smith"}, false},
  };
  for (const auto& c : cases) {
    auto merged = merge_import({make(c.stored)}, {make(c.imported)});
    if (c.refreshes) {
      // The size tells the two outcomes apart and is asserted before indexing. ASSERT leaves the
      // whole test, so a wrong size also skips the remaining rows.
      ASSERT_EQ(merged.size(), 1u) << c.name;
      EXPECT_EQ(merged[0].id, c.stored.id) << c.name;
      EXPECT_EQ(merged[0].title, c.imported.title) << c.name;
    } else {
      ASSERT_EQ(merged.size(), 2u) << c.name;
      EXPECT_EQ(merged[0], make(c.stored)) << c.name;
    }
  }
}

TEST(ImportMerge, RefreshTakesEveryFieldButIdAndFlag) {
  CitationSource stored = make({"kept", "Old title", "1990", "10.1/x", "", "Old, A."});
  stored.note = "stored note";
  stored.include_uncited = true;
  stored.editors = {"Ed"};
  CitationSource imported = make({"other", "New title", "1991", "10.1/X", "123", "New, B."});
  imported.source_type = "article-journal";
  auto merged = merge_import({stored}, {imported});
  // Starting from the import and putting back two stored values means that a field added to
  // CitationSource later is expected to be overwritten unless it is restored here.
  CitationSource expected = imported;
  expected.id = "kept";
  expected.include_uncited = true;
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0], expected);  // the note and editors the import lacks are gone
}

// The first import uses up "a", so the second, with the same DOI, finds no partner and is
// appended. Its id is taken by then and becomes "a-2". The unmatched "b" keeps its place.
TEST(ImportMerge, EachStoredSourceMatchesOnce) {
  auto merged = merge_import({make({"a", "Stored", "", "10.1/x"}), make({"b", "Other"})},
                             {make({"a", "First", "", "10.1/x"}), make({"a", "Second", "", "10.1/x"})});
  EXPECT_EQ(ids(merged), (std::vector<std::string>{"a", "b", "a-2"}));
  EXPECT_EQ(merged[0].title, "First");
  EXPECT_EQ(merged[2].title, "Second");
}

TEST(ImportMerge, NewIds) {
  struct Case {
    std::vector<Fields> stored, imported;
    std::vector<std::string> ids;
  };
  // In the last row the first import refreshes "k" and is not counted. "new" is then number 0 and
  // the blank id number 1, which gives "dune", "nd" for the missing year and "-1". Number 0 adds
  // no suffix.
  const std::vector<Case> cases = {
      // colliding ids take the first free number from 2
      {{{"smith2020", "S"}}, {{"smith2020", "A"}, {"smith2020", "B"}}, {"smith2020", "smith2020-2", "smith2020-3"}},
      {{{"x", "S"}, {"x-2", "T"}}, {{"x", "A"}}, {"x", "x-2", "x-3"}},
      // two records of one RIS file with one suggested id, into an empty list
      {{}, {{"smith2020", "A", "2020"}, {"smith2020", "B", "2020"}}, {"smith2020", "smith2020-2"}},
      // blank ids are suggested with the source's number among the new ones
      {{}, {{"", "A", "2020", "", "", "Smith, J."}, {" ", "B", "2018", "", "", "Jones, K."}}, {"smith2020", "jones2018-1"}},
      {{{"k", "Matched", "", "10.1/m"}}, {{"k", "", "", "10.1/m"}, {"new", "N"}, {"", "Dune"}}, {"k", "new", "dunend-1"}},
  };
  for (const auto& c : cases) {
    std::vector<CitationSource> stored, imported;
    for (const auto& f : c.stored) stored.push_back(make(f));
    for (const auto& f : c.imported) imported.push_back(make(f));
    EXPECT_EQ(ids(merge_import(stored, imported)), c.ids);
  }
}

TEST(ImportMerge, AllCandidatesTakenKeepsTheCollidingId) {
  std::vector<CitationSource> stored = {make({"x", "S"})};
  // Fills x-2 to x-9999, so with "x" itself the list holds 9999 sources. No title equals "New",
  // and the shared id alone makes no match.
  for (int n = 2; n <= 9999; ++n) stored.push_back(make({"x-" + std::to_string(n), "S" + std::to_string(n)}));
  auto merged = merge_import(stored, {make({"x", "New"})});
  ASSERT_EQ(merged.size(), stored.size() + 1);
  // The id "x" is now in the list twice, so callers cannot count on unique ids after a merge.
  EXPECT_EQ(merged.back().id, "x");
}

}  // namespace
}  // namespace tavlen::citations
