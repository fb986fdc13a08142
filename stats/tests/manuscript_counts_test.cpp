// Manuscript, chapter and document counts over small binders.
#include <gtest/gtest.h>

#include "stats/manuscript_counts.h"
#include "stats/tests/book.h"

using book::Book;
using book::words;

namespace {

std::string chapters(Book& b) {
  auto list = tavlen::stats::get_chapter_word_counts(b.db);
  EXPECT_TRUE(list) << list.error();
  std::string out;
  for (const auto& c : *list) out += (out.empty() ? "" : " ") + c.name + "=" + std::to_string(c.words);
  return out;
}

std::string draft(Book& b) {
  auto totals = tavlen::stats::get_draft_stats(b.db);
  EXPECT_TRUE(totals) << totals.error();
  return tavlen::Json(*totals).dump();
}

TEST(ManuscriptCounts, AnEmptyDraft) {
  Book b;
  EXPECT_EQ(draft(b), R"({"words":0,"chars":0})");
  EXPECT_EQ(chapters(b), "");
}

TEST(ManuscriptCounts, TheServicesRecordCountsTheRealDraftForTheBackups) {
  Book b;
  // Six chapters of four words each in the Draft, a note outside it that does not count.
  for (int i = 0; i < 6; ++i) b.add(b.roots.draft_id, "chapter", words(4), i);
  b.add(b.roots.notes_id, "note", words(9));
  auto counted = book::counting().draft_words(b.db);
  ASSERT_TRUE(counted) << counted.error();
  EXPECT_EQ(*counted, 24);
}

TEST(ManuscriptCounts, ChaptersInBinderOrderWithEverythingBelowThem) {
  Book b;
  const std::string& d = b.roots.draft_id;
  b.add(d, "chapter", words(1), 0, "A");
  const std::string chapter_b = b.add(d, "chapter", words(2), 1, "B");
  b.add(chapter_b, "scene", words(3), 1, "B2");
  b.add(chapter_b, "scene", words(4), 0, "B1");
  const std::string note = b.add(chapter_b, "note", words(5), 2, "Note");
  book::exec(b.db, "INSERT INTO document_stats VALUES ('" + note + "', 5, 14)");  // a saved note has a row
  const std::string part = b.add(d, "part", words(50), 2, "Part");
  b.add(part, "chapter", words(6), 0, "C");
  const std::string inner_folder = b.add(part, "folder", "", 1, "Folder");
  const std::string chapter_d = b.add(inner_folder, "chapter", words(7), 0, "D");
  b.add(chapter_d, "chapter", words(8), 0, "Inner");
  b.add(d, "scene", words(9), 3, "Loose");
  b.add(d, "chapter", words(10), 4, "E1");
  b.add(d, "chapter", words(11), 4, "E2");  // same position: the table's order holds
  b.add(b.roots.trash_id, "chapter", words(12), 0, "Trashed");

  EXPECT_EQ(chapters(b), "A=1 B=14 C=6 D=15 E1=10 E2=11");
  // The note is in a chapter's total but not in the manuscript's; the loose scene is the other
  // way round; the part's own words and the Trash count nowhere.
  EXPECT_EQ(tavlen::Json::parse(draft(b))["words"], 1 + 2 + 3 + 4 + 6 + 7 + 8 + 9 + 10 + 11);
}

TEST(ManuscriptCounts, EveryDocumentCountedStoredOrNow) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene", words(3));
  const std::string folder = b.add(b.roots.draft_id, "folder", words(2));
  const std::string trashed = b.add(b.roots.trash_id, "scene", words(4));
  auto counts = tavlen::stats::get_document_word_counts(b.db);
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->size(), 7u);  // the four root folders too
  EXPECT_EQ(counts->at(scene).words, 3);
  EXPECT_EQ(counts->at(folder).words, 2);
  EXPECT_EQ(counts->at(folder).chars, 5);
  EXPECT_EQ(counts->at(trashed).words, 4);
  EXPECT_EQ(counts->at(b.roots.draft_id).words, 0);
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_stats WHERE doc_id = '" + folder + "'"), "0");
}

TEST(ManuscriptCounts, AMissingDraftFolderIsMadeAndGivesNoChapters) {
  Book b;
  book::exec(b.db, "DELETE FROM documents WHERE system_role = 'draft'");
  EXPECT_EQ(chapters(b), "");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM documents WHERE system_role = 'draft'"), "1");
}

}  // namespace
