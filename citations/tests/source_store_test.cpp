// The stored citation sources: the silent empty list and the copy kept of unreadable text.
#include "citations/source_store.h"

#include <gtest/gtest.h>

#include "project/project_settings.h"

namespace tavlen::citations {
namespace source_store_test {

// Each call opens its own database in memory, so the row counts below are not affected by another
// test.
project::Database fresh() {
  auto db = project::Database::open_memory({});
  EXPECT_TRUE(db.ok());
  return std::move(*db);
}

// Every project setting whose key starts with "citation_sources", by key.
std::vector<std::pair<std::string, std::string>> stored_rows(project::Database& db) {
  // The prefix pattern also finds the copies kept under longer keys, and the plain key sorts
  // before them.
  auto stmt = db.prepare("SELECT key, value FROM project_metadata WHERE key LIKE 'citation_sources%' ORDER BY key");
  std::vector<std::pair<std::string, std::string>> rows;
  EXPECT_TRUE(stmt.ok());
  EXPECT_TRUE(stmt->each_row([&] { rows.emplace_back(stmt->text_at(0), stmt->text_at(1)); }).ok());
  return rows;
}

CitationSource with_id(std::string id) {
  CitationSource source;
  source.id = std::move(id);
  return source;
}

// Fixed so that the key of a kept copy can be written out below: five hours and 120 milliseconds
// become "T05:00:00.120".
const SystemTime kNow = std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + std::chrono::hours(5) +
                        std::chrono::milliseconds(120);

TEST(SourceStore, SavesAndReadsTheWholeList) {
  project::Database db = fresh();
  EXPECT_TRUE(get_citation_sources(db).empty());
  // An empty list is stored as "[]", so the row exists from here on, although it reads the same as
  // no row.
  ASSERT_TRUE(save_citation_sources(db, {}, kNow).ok());
  EXPECT_EQ(stored_rows(db), (std::vector<std::pair<std::string, std::string>>{{"citation_sources", "[]"}}));

  // Not in alphabetical order, so a store that sorted by id would fail the comparison.
  std::vector<CitationSource> two{with_id("b"), with_id("a")};
  two[0].title = "B";
  two[1].year = "1999";
  ASSERT_TRUE(save_citation_sources(db, two, kNow).ok());
  EXPECT_EQ(get_citation_sources(db), two);
  EXPECT_EQ(stored_rows(db).size(), 1u);
}

TEST(SourceStore, UnreadableTextReadsEmptyAndIsKeptBeforeTheNextSave) {
  // One bad part spoils the whole list: the rows with a sound "a" in front still read as empty.
  const std::vector<std::string> unreadable = {
      R"([{"id":"a","title":"x","title":"y"}])",  // a key twice
      R"([{"id":"a"},{"title":"no id"}])",
      R"([{"id":"a","year":null}])",
      R"([{"id":"a"}] trailing)",
      "42",
  };
  for (const auto& text : unreadable) {
    SCOPED_TRACE(text);
    project::Database db = fresh();
    // Written past save_citation_sources so that the setting can hold text in these forms.
    ASSERT_TRUE(project::write_project_setting(db, "citation_sources", text).ok());
    EXPECT_TRUE(get_citation_sources(db).empty());
    EXPECT_EQ(stored_rows(db).size(), 1u);  // reading leaves the text alone

    ASSERT_TRUE(save_citation_sources(db, {with_id("new")}, kNow).ok());
    EXPECT_EQ(stored_rows(db), (std::vector<std::pair<std::string, std::string>>{
                                   {"citation_sources", write_sources_text({with_id("new")})},
                                   {"citation_sources_unreadable_2026-03-04T05:00:00.120+00:00", text}}));
    // Readable text is replaced without a copy.
    ASSERT_TRUE(save_citation_sources(db, {}, kNow + std::chrono::seconds(1)).ok());
    // Still the list and the one copy. This save has a later time, so a second copy would have had
    // a key of its own and shown up as a third row.
    EXPECT_EQ(stored_rows(db).size(), 2u);
  }
}

}  // namespace source_store_test
}  // namespace tavlen::citations
