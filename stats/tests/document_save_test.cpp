// Saving document content: the stored form, the counts row, the answer, which documents count
// as writing, a missing document, the restore that is not writing, and a document's place.
#include <gtest/gtest.h>

#include "stats/document_save.h"
#include "stats/tests/book.h"

using book::Book;
using book::local;
using book::words;

namespace {

// Checks what one save does to three tables: the body in documents, the counts in document_stats
// and the day in writing_activity. The tests go through the binder, which stores the body first
// and then hands the change to the counting, and they compare the returned result with the rows
// left behind. A document's own counts and the day's writing are separate figures, and several
// tests move one while the other must stand still. The shared moment is local noon, so the day key
// is 2024-05-10 in whatever time zone the tests run.
const auto kNoon = local(2024, 5, 10, 12);

TEST(DocumentSave, AnswersCountsTodayAndDraftTotalsInItsKeyOrder) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene", words(3));
  b.add(b.roots.draft_id, "chapter", words(4), 1);  // counted by the backfill into the totals
  auto saved = book::save(b.db, scene, words(5), kNoon);
  ASSERT_TRUE(saved) << saved.error();
  // Characters include the spaces: "w1 w2 w3" has 8 and five words have 14, hence the delta of 6.
  // The chapter of 4 words has 11, so the Draft comes to 5 + 4 = 9 words and 14 + 11 = 25
  // characters. Comparing the dumped text also fixes the order of the keys.
  EXPECT_EQ(tavlen::Json(*saved).dump(),
            R"({"words":5,"chars":14,"wordsDelta":2,"charsDelta":6,"today":"2024-05-10",)"
            R"("todayActivity":{"words":2,"pasted_words":0},"draftWords":9,"draftChars":25})");
  EXPECT_EQ(b.value("SELECT word_count || '/' || char_count FROM document_stats WHERE doc_id = '" + scene + "'"), "5/14");
}

TEST(DocumentSave, StoresTheStoredFormAndLeavesAnUnchangedBodyAlone) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene");
  const std::string pasted =
      R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"typed "},)"
      R"({"type":"text","text":"two pasted","marks":[{"type":"pasted"}]}]}]})";
  auto first = book::save(b.db, scene, pasted, kNoon);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->words, 3);
  EXPECT_EQ(first->today_activity.pasted_words, 2);
  const std::string stored = b.value("SELECT content FROM documents WHERE id = '" + scene + "'");
  // The editor's mark "pasted" is stored under the name "pastedText" and turned back on reading.
  // The search for the old name includes its quotes, as the bare word would also be found inside
  // the new one.
  EXPECT_NE(stored.find("pastedText"), std::string::npos);
  EXPECT_EQ(stored.find("\"pasted\""), std::string::npos);
  auto read = tavlen::binder::get_document_content(b.db, scene);
  ASSERT_TRUE(read);
  EXPECT_NE(read->find(R"({"type":"pasted"})"), std::string::npos);

  const std::string updated_at = b.value("SELECT updated_at FROM documents WHERE id = '" + scene + "'");
  EXPECT_NE(updated_at, "2024-01-01T00:00:00+00:00");
  // Both saves happen at kNoon, so a rewritten row could carry the same time and go unnoticed; the
  // marker text would not survive a write. The incoming body still says "pasted", so it must be
  // brought to the stored form before it is compared, or each repeated save would look like a
  // change.
  book::exec(b.db, "UPDATE documents SET updated_at = 'kept' WHERE id = '" + scene + "'");
  auto again = book::save(b.db, scene, pasted, kNoon);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->words_delta, 0);
  EXPECT_EQ(again->chars_delta, 0);
  EXPECT_EQ(b.value("SELECT updated_at FROM documents WHERE id = '" + scene + "'"), "kept");
}

TEST(DocumentSave, AMissingDocumentIsAnErrorAndWritesNothing) {
  Book b;
  auto saved = book::save(b.db, "no-such-id", words(5), kNoon);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "This document no longer exists, so its changes could not be saved.");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_stats"), "0");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM writing_activity"), "0");
  EXPECT_FALSE(tavlen::binder::get_document_content(b.db, "no-such-id"));
  // Reading and restoring refuse an unknown id just as saving does; none of them creates the
  // document.
  EXPECT_FALSE(tavlen::binder::replace_document_text(b.db, book::counting(), "no-such-id", words(5), kNoon));
}

// The text is stored before its counts: a save whose counts fail still succeeded, and answers the
// body's own counts, so that no failure is told for a stored text.
TEST(DocumentSave, AFailedCountKeepsTheTextAndLeavesEveryCountAsItWas) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene", words(3));
  // This first save also creates the day's row. The trigger below fires on updates, so without
  // that row the second save would have nothing to trip over.
  ASSERT_TRUE(book::save(b.db, scene, words(4), kNoon));
  const std::string counts = "SELECT word_count FROM document_stats WHERE doc_id = '" + scene + "'";
  const std::string day = "SELECT words_written FROM writing_activity";
  ASSERT_EQ(b.value(counts), "4");
  ASSERT_EQ(b.value(day), "1");
  // The day step fails after the document's counts were written in the same transaction.
  book::exec(b.db, "CREATE TRIGGER stop_day BEFORE UPDATE ON writing_activity BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  auto saved = book::save(b.db, scene, words(9), kNoon);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->words, 9);
  // The delta is taken from the last stored count, 9 - 4 = 5, although the new count was not kept.
  // The rows still say 4 and 1 because the document's counts are rolled back together with the
  // failed day step.
  EXPECT_EQ(saved->words_delta, 5);
  EXPECT_EQ(*tavlen::binder::get_document_content(b.db, scene), words(9));
  EXPECT_EQ(b.value(counts), "4");
  EXPECT_EQ(b.value(day), "1");
  book::exec(b.db, "DROP TRIGGER stop_day");
  // The next save repairs the counts.
  auto repaired = book::save(b.db, scene, words(10), kNoon);
  ASSERT_TRUE(repaired) << repaired.error();
  EXPECT_EQ(b.value(counts), "10");
}

TEST(DocumentSave, OnlyCountingTypesInTheDraftTreeAreWriting) {
  struct Case {
    const char* where;  // "draft", "notes", "research", "trash", "draft/part"
    const char* type;
    bool counts;
  } cases[] = {
      {"draft", "scene", true},     {"draft", "chapter", true},      {"draft/part", "scene", true},
      {"draft", "note", false},     {"draft", "part", false},        {"draft", "folder", false},
      {"draft", "imported", false}, {"notes", "scene", false},       {"research", "chapter", false},
      {"trash", "scene", false},
  };
  for (const Case& c : cases) {
    // A new project for each case, since the activity is the total of the whole day and earlier
    // saves would add to it.
    Book b;
    // Places not named here fall to the Draft folder, including "draft/part", which the following
    // line then replaces with a part created inside the Draft.
    std::string parent = std::string(c.where) == "notes"      ? b.roots.notes_id
                         : std::string(c.where) == "research" ? b.roots.research_id
                         : std::string(c.where) == "trash"    ? b.roots.trash_id
                                                              : b.roots.draft_id;
    if (std::string(c.where) == "draft/part") parent = b.add(b.roots.draft_id, "part");
    const std::string id = b.add(parent, c.type, words(2));
    auto saved = book::save(b.db, id, words(7), kNoon);
    ASSERT_TRUE(saved) << saved.error();
    // Growing from 2 to 7 words is 5 words of writing if both the type and the place count,
    // otherwise 0. The document's own delta is 5 in each case, because counts are kept for
    // documents that are not writing too.
    EXPECT_EQ(saved->today_activity.words, c.counts ? 5 : 0) << c.where << " " << c.type;
    EXPECT_EQ(saved->words_delta, 5);
  }
  Book b;  // the Draft folder itself
  auto saved = book::save(b.db, b.roots.draft_id, words(4), kNoon);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->today_activity.words, 0);
}

TEST(DocumentSave, ContentThatIsNotJsonIsStoredAndCountsNothing) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene", words(3));
  auto saved = book::save(b.db, scene, "<p>old html</p>", kNoon);
  ASSERT_TRUE(saved);
  // A body that cannot be read as JSON does not fail the save: the text is kept byte for byte and
  // counted as 0 words, so the 3 earlier ones appear as -3.
  EXPECT_EQ(saved->words, 0);
  EXPECT_EQ(saved->words_delta, -3);
  EXPECT_EQ(b.value("SELECT content FROM documents WHERE id = '" + scene + "'"), "<p>old html</p>");
}

TEST(DocumentSave, ARestoreChangesTheCountsButNotTodaysWriting) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene", words(10));
  ASSERT_TRUE(book::save(b.db, scene, words(20), kNoon));
  // The restore takes the count from 20 to 220 while the day stays at the 10 words written before
  // it. The day is reckoned again at the next save, so the restore must leave a lasting allowance:
  // measured from the 10 words at the start, 221 would give 211 instead of 11.
  ASSERT_TRUE(tavlen::binder::replace_document_text(b.db, book::counting(), scene, words(220), kNoon));
  EXPECT_EQ(b.value("SELECT word_count FROM document_stats WHERE doc_id = '" + scene + "'"), "220");
  EXPECT_EQ(b.value("SELECT words_written FROM writing_activity"), "10");
  // The next save reckons the day again: the restored 200 words are still not writing.
  auto saved = book::save(b.db, scene, words(221), kNoon);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->today_activity.words, 11);
}

TEST(DocumentSave, PlaceIsTheNearestRootFolderRole) {
  Book b;
  const std::string folder = b.add(b.roots.research_id, "folder");
  const std::string inside = b.add(folder, "scene");
  // The chain of parents ends at an id that does not exist, so no root folder is reached and the
  // answer falls back to "draft".
  const std::string orphan_parent = b.add("nowhere", "folder");
  const std::string orphan = b.add(orphan_parent, "scene");
  struct Case {
    std::string id;
    const char* place;
  } cases[] = {
      {inside, "research"}, {b.add(b.roots.notes_id, "note"), "notes"}, {b.add(b.roots.trash_id, "scene"), "trash"},
      {b.add(b.roots.draft_id, "scene"), "draft"}, {orphan, "draft"}, {b.roots.research_id, "draft"},
      {"unknown", "draft"},
  };
  for (const Case& c : cases) EXPECT_EQ(tavlen::stats::document_place(b.db, c.id), c.place) << c.id;
}

}  // namespace
