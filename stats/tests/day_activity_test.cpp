// Day baselines and writing activity: words reckoned from baselines, days following the local
// date across midnight, resets of rows written by others, pruning, pasted words and minutes.
#include <gtest/gtest.h>

#include "stats/day_activity.h"
#include "stats/document_save.h"
#include "stats/tests/book.h"

using book::Book;
using book::local;
using book::words;

namespace {

// Saves `n` words into `id` at `when` and answers the day's words written.
std::int64_t save(Book& b, const std::string& id, int n, tavlen::SystemTime when) {
  auto saved = book::save(b.db, id, words(n), when);
  // EXPECT and not ASSERT, because the function returns a value. The sentinel in the next line is
  // far from the expected figures, so a failed save also fails the caller's comparison.
  EXPECT_TRUE(saved) << saved.error();
  return saved ? saved->today_activity.words : -99999;
}

TEST(DayActivity, WordsAreReckonedFromTheDaysBaselines) {
  Book b;
  const auto t = local(2024, 5, 10, 9);
  // Both rows are inserted without a save, so the baselines of 100 and 50 come from the bodies
  // stored before the first save. The day is the sum of each document's distance from its
  // baseline: a at 110 gives 10, at 90 it gives -10, and back at 110 with the other at 60 it gives
  // 10 + 10 = 20.
  const std::string a = b.add(b.roots.draft_id, "scene", words(100));
  const std::string other = b.add(b.roots.draft_id, "scene", words(50), 1);
  // Step by step: the first save sets the baseline, later saves move against it.
  struct Step {
    const std::string* doc;
    int words;
    std::int64_t today;
  } steps[] = {{&a, 110, 10}, {&a, 105, 5}, {&a, 100, 0}, {&a, 90, -10}, {&a, 110, 10}, {&other, 60, 20}};
  for (const Step& s : steps) EXPECT_EQ(save(b, *s.doc, s.words, t), s.today) << s.words;
  EXPECT_EQ(b.value("SELECT words_written || '/' || words_reckoned || '/' || words_carried FROM writing_activity"),
            "20/20/0");
  // Five saves later the baseline still stands at 100; if it moved with each save, the day would
  // show the last step alone.
  EXPECT_EQ(b.value("SELECT words FROM doc_day_baseline WHERE doc_id = '" + a + "'"), "100");
}

TEST(DayActivity, DaysFollowTheLocalDateAcrossMidnight) {
  Book b;
  const std::string a = b.add(b.roots.draft_id, "scene", words(100));
  EXPECT_EQ(save(b, a, 110, local(2024, 5, 10, 23, 59)), 10);
  // Two minutes later, but a new day: the baseline is now the 110 words of the last save, so 115
  // gives 5, and the 10 of the day before stay as they were.
  auto after = book::save(b.db, a, words(115), local(2024, 5, 11, 0, 1));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->today, "2024-05-11");
  EXPECT_EQ(after->today_activity.words, 5);  // the new day starts from the count at midnight
  EXPECT_EQ(tavlen::stats::activity_for(b.db, "2024-05-10").words, 10);
  auto days = tavlen::stats::get_project_activity(b.db);
  ASSERT_TRUE(days);
  EXPECT_EQ(tavlen::Json(*days).dump(),
            R"({"2024-05-10":{"words":10,"pasted_words":0},"2024-05-11":{"words":5,"pasted_words":0}})");
}

TEST(DayActivity, ADocumentLeavingTheManuscriptKeepsWhatItWroteToday) {
  Book b;
  const auto t = local(2024, 5, 10);
  const std::string a = b.add(b.roots.draft_id, "scene", words(10));
  EXPECT_EQ(save(b, a, 40, t), 30);
  book::exec(b.db, "UPDATE documents SET parent_id = '" + b.roots.notes_id + "' WHERE id = '" + a + "'");
  // Saved from Notes, the growth from 40 to 90 adds nothing, and the 30 words written in the Draft
  // stay in the day. The next save of another document, from 0 to 5, reckons the day again and
  // still finds them: 30 + 5 = 35.
  EXPECT_EQ(save(b, a, 90, t), 30);
  EXPECT_EQ(save(b, b.add(b.roots.draft_id, "scene", "", 1), 5, t), 35);
}

TEST(DayActivity, ARowWrittenBySomeoneElseIsCarried) {
  Book b;
  const auto t = local(2024, 5, 10);
  // The row has 50 words that no baseline explains. The save keeps them as carried and adds its
  // own 5, so that reckoning from baselines does not wipe them out; words_reckoned then holds the
  // whole 55, not just the 5.
  book::exec(b.db, "INSERT INTO writing_activity (date, words_written) VALUES ('2024-05-10', 50)");
  const std::string a = b.add(b.roots.draft_id, "scene", words(10));
  EXPECT_EQ(save(b, a, 15, t), 55);
  EXPECT_EQ(b.value("SELECT words_written || '/' || words_carried || '/' || words_reckoned FROM writing_activity"),
            "55/50/55");
}

TEST(DayActivity, TheFirstCountingSaveOfADayPrunesBaselinesOlderThanAWeek) {
  Book b;
  // Seen from 10 May the limit is 3 May, exactly seven days back, and that day is kept; 1 and 2
  // May go.
  for (const char* day : {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-09"}) {
    book::exec(b.db, std::string("INSERT INTO doc_day_baseline (date, doc_id, words) VALUES ('") + day + "', 'x', 1)");
  }
  const std::string a = b.add(b.roots.draft_id, "scene", words(1));
  save(b, a, 2, local(2024, 5, 10, 8));
  EXPECT_EQ(b.value("SELECT group_concat(date, ',') FROM (SELECT DISTINCT date FROM doc_day_baseline ORDER BY date)"),
            "2024-05-03,2024-05-09,2024-05-10");
}

TEST(DayActivity, AnUnchangedFirstSaveWritesNoRow) {
  Book b;
  const std::string a = b.add(b.roots.draft_id, "scene", words(3));
  EXPECT_EQ(save(b, a, 3, local(2024, 5, 10)), 0);
  // A day without a change gets no row, so opening and saving a text does not make it a day of
  // activity.
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM writing_activity"), "0");
}

TEST(DayActivity, PastedWordsCountInBothFigures) {
  Book b;
  const std::string a = b.add(b.roots.draft_id, "scene", words(3));
  std::string body = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"w1 w2 w3 "},)"
                     R"({"type":"text","text":"p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 p11 p12","marks":[{"type":"pasted"}]}]}]})";
  auto saved = book::save(b.db, a, body, local(2024, 5, 10));
  ASSERT_TRUE(saved);
  // The count goes from 3 to 15. The 12 pasted words are part of the 12 written, so the two
  // figures must not be added together.
  EXPECT_EQ(saved->today_activity.words, 12);
  EXPECT_EQ(saved->today_activity.pasted_words, 12);
}

TEST(DayActivity, MinutesAddUpPerDay) {
  Book b;
  const auto t = local(2024, 5, 10);
  ASSERT_TRUE(tavlen::stats::record_writing_minutes(b.db, 1, t));
  ASSERT_TRUE(tavlen::stats::record_writing_minutes(b.db, 2, t));
  // A negative amount is neither refused nor raised to zero, and it stays in its own day, apart
  // from the 1 + 2 = 3 of the day before.
  ASSERT_TRUE(tavlen::stats::record_writing_minutes(b.db, -1, local(2024, 5, 11)));
  auto minutes = tavlen::stats::get_project_time_activity(b.db);
  ASSERT_TRUE(minutes);
  EXPECT_EQ(tavlen::Json(*minutes).dump(), R"({"2024-05-10":3,"2024-05-11":-1})");
}

}  // namespace
