// The recount at every open, the backfill of missing counts, and the footnote choice being read
// from each database itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "project/project_settings.h"
#include "stats/counting_switches.h"
#include "stats/document_save.h"
#include "stats/recount.h"
#include "stats/tests/book.h"

using book::Book;
using book::local;
using book::words;

namespace {

namespace fs = std::filesystem;

// A chapter of 2 words whose footnote holds 12.
std::string chapter_with_footnote() {
  // book::words gives a whole document body as JSON text, so the twelve words arrive with the
  // structure that a footnote's noteContent needs.
  std::string note = book::words(12);
  std::string escaped;
  // The note is JSON placed inside a JSON string, so its quotes need a backslash. Only quotes are
  // handled, which is enough as long as the note holds no backslash or control character of its
  // own.
  for (char c : note) {
    if (c == '"') escaped += '\\';
    escaped += c;
  }
  // With footnotes counted this body gives 14 words and 44 characters: 5 for "w1 w2", 1 for the
  // footnote reference as a leaf, and 38 for the note's twelve words. Without them it gives 2
  // words.
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"w1 w2"},)"
         R"({"type":"footnoteRef","attrs":{"noteContent":")" +
         escaped + R"("}}]}]})";
}

// A temporary folder that lives as long as the object. The random id in its name keeps parallel
// runs apart, and the destructor uses the error_code form of remove_all so that a failed removal
// cannot throw during unwinding.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("tavlen-stats-" + tavlen::new_uuid());
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Each block below opens the file afresh, because the recount under test happens inside open.
// Folder is declared first so that it is destroyed last, after the final connection has closed its
// file.
TEST(Recount, AnOpenRecountsEveryStoredCountWithTheProjectsChoiceAndOnlyWritesChanges) {
  Folder folder;
  const fs::path file = folder.path / "book.tavlen";
  {
    auto db = tavlen::project::Database::open(file, book::counting());
    ASSERT_TRUE(db) << db.error();
    auto roots = tavlen::binder::seed_system_folders(*db);
    ASSERT_TRUE(roots);
    // Plain SQL puts the bodies in without going through a save, so no counts are computed for
    // them and the rows written next are the only ones the recount finds.
    book::exec(*db, "INSERT INTO documents (id, parent_id, name, content, doc_type, created_at, updated_at) VALUES"
                    " ('ch', '" + roots->draft_id + "', 'Ch', '" + chapter_with_footnote() + "', 'chapter', 'x', 'x'),"
                    " ('nt', '" + roots->notes_id + "', 'N', '" + words(3) + "', 'note', 'x', 'x'),"
                    " ('bad', '" + roots->draft_id + "', 'B', 'not json', 'scene', 'x', 'x')");
    // Counts written by an older counter, or under another footnote choice.
    book::exec(*db, "INSERT INTO document_stats VALUES ('ch', 1, 1), ('nt', 3, 8), ('bad', 7, 7), ('gone', 5, 5)");
  }
  {
    // This open corrects ch from 1/1 to 14/44 and sets the unreadable body to 0/0. The row of nt
    // was right already, and gone has no document to count, so its 5/5 stays as it was.
    auto db = tavlen::project::Database::open(file, book::counting());
    ASSERT_TRUE(db) << db.error();
    // group_concat follows the order in which rows reach it, so the inner SELECT sorts them first
    // to give the comparison a fixed text.
    EXPECT_EQ(book::one(*db, "SELECT group_concat(doc_id || '=' || word_count || '/' || char_count, ' ') FROM"
                             " (SELECT * FROM document_stats ORDER BY doc_id)"),
              "bad=0/0 ch=14/44 gone=5/5 nt=3/8");
    // Nothing differs now: a recount writes nothing.
    const std::int64_t before = db->total_changes();
    // total_changes counts rows written even when the new value equals the old one, so an
    // unchanged reading shows that the recount compares before it writes.
    ASSERT_TRUE(tavlen::stats::recount_word_counts(*db, true));
    EXPECT_EQ(db->total_changes(), before);
  }
  {
    // The choice stored in the project decides, with no process-wide state involved.
    auto db = tavlen::project::Database::open(file, book::counting());
    ASSERT_TRUE(db);
    // Only the setting is stored here, without set_count_footnotes, so moving the count from 14 to
    // 2 is left to the next open.
    ASSERT_TRUE(tavlen::project::write_project_setting(*db, "count_footnotes", "0"));
  }
  auto db = tavlen::project::Database::open(file, book::counting());
  ASSERT_TRUE(db);
  EXPECT_EQ(book::one(*db, "SELECT word_count FROM document_stats WHERE doc_id = 'ch'"), "2");
}

TEST(Recount, OpeningAnotherBookDoesNotChangeHowTheOpenProjectCounts) {
  Book open_project;
  const std::string chapter = open_project.add(open_project.roots.draft_id, "chapter");
  // Another book that does not count footnotes is opened only to read from it.
  Folder folder;
  {
    auto other = tavlen::project::Database::open(folder.path / "other.tavlen", book::counting());
    ASSERT_TRUE(other);
    ASSERT_TRUE(tavlen::project::write_project_setting(*other, "count_footnotes", "0"));
  }
  // This second open leaves the other book's "0" as the choice read last, and the connection stays
  // alive during the save below. If the choice were shared by the process, the save would answer 2
  // words and not 14.
  auto other = tavlen::project::Database::open(folder.path / "other.tavlen", book::counting());
  ASSERT_TRUE(other);
  auto saved = book::save(open_project.db, chapter, chapter_with_footnote(), local(2024, 5, 10));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->words, 14);
}

// Scenes and chapters get rows, even in the Trash, while folders and notes get none although they
// hold words. The final total of 2 also rules out rows for the root folders.
TEST(Recount, BackfillGivesCountingDocumentsTheirRowsOnly) {
  Book b;
  const std::string scene = b.add(b.roots.draft_id, "scene", words(4));
  const std::string folder = b.add(b.roots.draft_id, "folder", words(2));
  const std::string note = b.add(b.roots.notes_id, "note", words(2));
  const std::string trashed = b.add(b.roots.trash_id, "chapter", words(6));
  ASSERT_TRUE(tavlen::stats::backfill_missing_stats(b.db));
  EXPECT_EQ(b.value("SELECT word_count FROM document_stats WHERE doc_id = '" + scene + "'"), "4");
  EXPECT_EQ(b.value("SELECT word_count FROM document_stats WHERE doc_id = '" + trashed + "'"), "6");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_stats WHERE doc_id IN ('" + folder + "', '" + note + "')"), "0");
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_stats"), "2");
}

// Today's writing is the current count less the day's baseline, so a switch has to move both by
// the same amount. The first save takes the chapter from 1 word to 14, which makes 13 for today.
TEST(Recount, SwitchingFootnotesMovesTheCountsButNotTodaysWriting) {
  Book b;
  // One fixed time serves the saves and the switches, so they all fall on the same day and share
  // one baseline row.
  const auto t = local(2024, 5, 10);
  const std::string chapter = b.add(b.roots.draft_id, "chapter", words(1));
  auto saved = book::save(b.db, chapter, chapter_with_footnote(), t);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->today_activity.words, 13);

  // Dropping the note takes 12 from the count, 14 to 2, and 12 from the baseline, 1 to -11. A
  // negative baseline is therefore valid, and 2 - (-11) still gives 13.
  ASSERT_TRUE(tavlen::stats::set_count_footnotes(b.db, false, t));
  EXPECT_EQ(b.value("SELECT word_count FROM document_stats WHERE doc_id = '" + chapter + "'"), "2");
  EXPECT_EQ(b.value("SELECT words FROM doc_day_baseline WHERE doc_id = '" + chapter + "'"), "-11");
  auto again = book::save(b.db, chapter, chapter_with_footnote(), t);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->words, 2);
  EXPECT_EQ(again->today_activity.words, 13);

  // Switching back adds the 12 to both again, 2 to 14 and -11 to 1, so the round trip leaves
  // today's 13 words intact.
  ASSERT_TRUE(tavlen::stats::set_count_footnotes(b.db, true, t));
  EXPECT_EQ(b.value("SELECT word_count FROM document_stats WHERE doc_id = '" + chapter + "'"), "14");
  EXPECT_EQ(book::save(b.db, chapter, chapter_with_footnote(), t)->today_activity.words, 13);
}

}  // namespace
