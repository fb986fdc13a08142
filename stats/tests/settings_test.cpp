// The statistics' project settings: the goal with its older weekly form, the book's target, the
// document targets, the counting switches and the backup word mark, each read by its rule.
#include <gtest/gtest.h>

#include "project/project_settings.h"
#include "stats/counting_switches.h"
#include "stats/document_targets.h"
#include "stats/goals.h"
#include "stats/tests/book.h"

using book::Book;

namespace {

// Replaces the stored settings with exactly these rows, so a key left out of the list is truly
// missing and its default applies. The function returns void because the ASSERT_ macros need that.
void store(Book& b, const std::vector<std::pair<std::string, std::string>>& rows) {
  book::exec(b.db, "DELETE FROM project_metadata WHERE key LIKE 'goal_%' OR key LIKE 'manuscript_%'"
                   " OR key LIKE 'count_%'");
  for (const auto& [key, value] : rows) ASSERT_TRUE(tavlen::project::write_project_setting(b.db, key, value));
}

// The array holds the mode, words per day, minutes per day, words per week, minutes per week and
// the period, in that order.
std::string goal(Book& b) { return tavlen::Json(tavlen::stats::get_goal_settings(b.db)).dump(); }

// A number counts only if the whole text is a signed 64-bit integer: "-20" and "+40" are read,
// while a trailing space, an exponent, an empty text or an overflow gives the default. For the
// exact period "weekly", a per-day value moves to the week if no weekly value is stored, and the
// day falls back to its default.
TEST(Goals, ReadWithDefaultsStrictNumbersAndTheOlderWeeklyForm) {
  Book b;
  // The mode decides which older values move. With "words", 5000 becomes the weekly words and the
  // 40 minutes stay daily; with "minutes" it is the reverse; with "off" both move. A stored weekly
  // "0" is a value too, so it stops the move and leaves 5000 per day.
  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;
    const char* read;
  } cases[] = {
      {{}, R"(["off",500,30,3500,210,"daily"])"},
      {{{"goal_words_per_day", "750 "}}, R"(["off",500,30,3500,210,"daily"])"},
      {{{"goal_words_per_day", "7.5e2"}}, R"(["off",500,30,3500,210,"daily"])"},
      {{{"goal_words_per_day", ""}}, R"(["off",500,30,3500,210,"daily"])"},
      {{{"goal_words_per_day", "-20"}, {"goal_minutes_per_day", "+40"}}, R"(["off",-20,40,3500,210,"daily"])"},
      {{{"goal_words_per_day", "99999999999999999999"}}, R"(["off",500,30,3500,210,"daily"])"},
      // A weekly goal of an older project, kept in the per-day keys.
      {{{"goal_period", "weekly"}, {"goal_mode", "words"}, {"goal_words_per_day", "5000"}, {"goal_minutes_per_day", "40"}},
       R"(["words",500,40,5000,210,"weekly"])"},
      {{{"goal_period", "weekly"}, {"goal_mode", "minutes"}, {"goal_words_per_day", "5000"}, {"goal_minutes_per_day", "40"}},
       R"(["minutes",5000,30,3500,40,"weekly"])"},
      {{{"goal_period", "weekly"}, {"goal_mode", "off"}, {"goal_words_per_day", "5000"}, {"goal_minutes_per_day", "40"}},
       R"(["off",500,30,5000,40,"weekly"])"},
      {{{"goal_period", "weekly"}, {"goal_mode", "words"}, {"goal_words_per_day", "5000"}, {"goal_words_per_week", "0"}},
       R"(["words",5000,30,0,210,"weekly"])"},
      {{{"goal_period", "Weekly"}, {"goal_mode", "words"}, {"goal_words_per_day", "5000"}},
       R"(["words",5000,30,3500,210,"Weekly"])"},
      {{{"goal_period", " weekly"}, {"goal_words_per_day", "5000"}}, R"(["off",5000,30,3500,210," weekly"])"},
  };
  // All the cases share one database, which works because store clears the earlier rows before it
  // writes the next ones.
  for (const Case& c : cases) {
    store(b, c.stored);
    EXPECT_EQ(goal(b), c.read);
  }
  // The setter stores mode and period as given, without checking them against known names, and the
  // six values come back unchanged.
  ASSERT_TRUE(tavlen::stats::set_goal_settings(b.db, {"pages", 1, 2, 3, 4, "monthly"}));
  EXPECT_EQ(goal(b), R"(["pages",1,2,3,4,"monthly"])");
}

TEST(ManuscriptTarget, ReadWritesAndTheCelebratedMark) {
  Book b;
  store(b, {});
  // With no rows stored, the target is 0, the deadline is null and the writing days are all seven,
  // 0 to 6.
  EXPECT_EQ(tavlen::Json(tavlen::stats::get_manuscript_target_settings(b.db)).dump(), R"([0,null,"0,1,2,3,4,5,6"])");
  EXPECT_FALSE(tavlen::stats::get_manuscript_target_celebrated(b.db));

  // A missing deadline is stored as an empty text and reads back as null. An empty list of days is
  // different: its row exists, so it stays empty and does not turn into the default of seven days.
  ASSERT_TRUE(tavlen::stats::set_manuscript_target_settings(b.db, {80000, std::nullopt, ""}));
  EXPECT_EQ(b.value("SELECT value FROM project_metadata WHERE key = 'manuscript_deadline'"), "");
  EXPECT_EQ(tavlen::Json(tavlen::stats::get_manuscript_target_settings(b.db)).dump(), R"([80000,null,""])");
  // A negative target is stored and read back as it is, so code that uses it has to expect values
  // below zero.
  ASSERT_TRUE(tavlen::stats::set_manuscript_target_settings(b.db, {-5, "2025-03-01", "1,3,5"}));
  EXPECT_EQ(tavlen::Json(tavlen::stats::get_manuscript_target_settings(b.db)).dump(), R"([-5,"2025-03-01","1,3,5"])");

  // The target follows the strict number rule of the goals: a decimal point or a trailing space
  // makes the text unreadable, and the default 0 is returned.
  for (const char* stored : {"80000.0", "80000 "}) {
    store(b, {{"manuscript_target_words", stored}});
    EXPECT_EQ(tavlen::stats::get_manuscript_target_settings(b.db).target_words, 0) << stored;
  }
  // Only the exact text "1" means celebrated. The text is not read as a number or a word, so "01"
  // and "true" are both false.
  for (auto [stored, read] : {std::pair{"1", true}, {"true", false}, {"yes", false}, {"01", false}, {"0", false}}) {
    store(b, {{"manuscript_target_celebrated", stored}});
    EXPECT_EQ(tavlen::stats::get_manuscript_target_celebrated(b.db), read) << stored;
  }
  ASSERT_TRUE(tavlen::stats::set_manuscript_target_celebrated(b.db, true));
  EXPECT_TRUE(tavlen::stats::get_manuscript_target_celebrated(b.db));
}

TEST(DocumentTargets, SetReplaceClearAllOrNothingAndGoWithTheirDocument) {
  Book b;
  // The lambda reads the table again at each call, so every comparison sees what is stored at that
  // moment.
  auto targets = [&] { return tavlen::Json(*tavlen::stats::get_document_targets(b.db)).dump(); };
  EXPECT_EQ(targets(), "{}");
  const std::string a = b.add(b.roots.draft_id, "chapter"), c = b.add(b.roots.draft_id, "chapter", "", 1);
  ASSERT_TRUE(tavlen::stats::set_document_targets(b.db, {a, c}, 2500));
  // Setting targets for documents that already have them replaces the values, so two rows of 3000
  // remain and not four.
  ASSERT_TRUE(tavlen::stats::set_document_targets(b.db, {a, c}, 3000));
  EXPECT_EQ(b.value("SELECT group_concat(words) FROM document_targets"), "3000,3000");

  // The id a is valid and comes before the missing one, yet it keeps 3000: the foreign key error
  // undoes the whole call, not just the failing row.
  auto refused = tavlen::stats::set_document_targets(b.db, {a, "missing"}, 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(b.value("SELECT words FROM document_targets WHERE doc_id = '" + a + "'"), "3000");

  // Zero, a negative number and no value at all each remove the target. A fresh 100 is set in
  // every round so that there is a row to remove.
  for (std::optional<std::int64_t> clear : {std::optional<std::int64_t>(0), std::optional<std::int64_t>(-3),
                                            std::optional<std::int64_t>()}) {
    ASSERT_TRUE(tavlen::stats::set_document_targets(b.db, {a}, 100));
    // Clearing an id that has no document succeeds, unlike setting one, because deleting a row
    // that is not there breaks no foreign key.
    ASSERT_TRUE(tavlen::stats::set_document_targets(b.db, {a, "never-had-one"}, clear));
    EXPECT_EQ(b.value("SELECT COUNT(*) FROM document_targets WHERE doc_id = '" + a + "'"), "0");
  }
  ASSERT_TRUE(tavlen::stats::set_document_targets(b.db, {}, 100));
  // The target of c is still 3000 here, while a was cleared in the loop, so the empty result shows
  // that a target goes with its document.
  book::exec(b.db, "DELETE FROM documents WHERE id = '" + c + "'");
  EXPECT_EQ(targets(), "{}");
}

// Both switches are on by default and only the exact text "0" turns them off. "false", "off", "00"
// and " 0" therefore all leave them on.
TEST(CountingSwitches, OnUnlessExactlyZero) {
  Book b;
  for (const char* key : {"count_footnotes", "count_pasted_toward_goals"}) {
    // The getters return a result that is dereferenced here, and the key chooses between them so
    // that one table of cases serves both switches.
    auto read = [&] {
      return std::string(key) == "count_footnotes" ? *tavlen::stats::get_count_footnotes(b.db)
                                                   : *tavlen::stats::get_count_pasted_toward_goals(b.db);
    };
    store(b, {});
    EXPECT_TRUE(read()) << key;
    for (auto [stored, on] : {std::pair{"0", false}, {"1", true}, {"false", true}, {"off", true}, {"00", true}, {" 0", true}}) {
      store(b, {{key, stored}});
      EXPECT_EQ(read(), on) << key << " " << stored;
    }
  }
  // Turning the pasted switch off only stores the choice. With nothing written yet, it must not
  // create a row of activity as a side effect.
  ASSERT_TRUE(tavlen::stats::set_count_pasted_toward_goals(b.db, false));
  EXPECT_FALSE(*tavlen::stats::get_count_pasted_toward_goals(b.db));
  EXPECT_EQ(b.value("SELECT COUNT(*) FROM writing_activity"), "0");
}

}  // namespace
