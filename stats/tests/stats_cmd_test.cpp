// The statistics commands as a black box: one tavlen-cmd process per test, called line by line
// in a sandbox of its own, working on its stand-by database.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/json.h"
#include "project/database.h"
#include "testing/cmd_session.h"

namespace fs = std::filesystem;
using tavlen::Json;

namespace {

// A tavlen-cmd process with its settings, data and home folders in a fresh temporary folder.
struct Cmd : tavlen::testing::CmdSandbox, tavlen::testing::CmdSession {
  // The sandbox base comes first, so its folders exist before the process starts and outlive it at
  // the end. The cast hands over the sandbox part alone, since *this is a CmdSession as well and
  // could otherwise match its copy constructor.
  Cmd() : CmdSandbox("stats"), CmdSession(static_cast<const CmdSandbox&>(*this)) {}
};

// Wraps ready-made inline nodes in one paragraph. The caller puts the commas between several
// nodes.
std::string body(const std::string& inlines) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[)" + inlines + "]}]}";
}
// The text goes into the JSON as it is, so it must not contain a quote or a backslash that is not
// escaped already.
std::string text(const std::string& t, bool pasted = false) {
  return R"({"type":"text","text":")" + t + "\"" + (pasted ? R"(,"marks":[{"type":"pasted"}])" : "") + "}";
}

// Follows one chapter through two saves and a note through one, then checks that the separate read
// commands report the same figures as the answers to the saves.
TEST(StatsCommands, SavingAChapterAnswersItsCountsTodayAndTheDraft) {
  Cmd cmd;
  // Taken before the first command because midnight may pass during the test. The day in the
  // answer may be this one or the one current at the check.
  const std::string day_before = tavlen::local_date_today();
  const Json roots = cmd.ok("get_system_folder_ids");
  auto create = [&](const std::string& parent, const char* name, const char* type, int position) {
    return cmd.ok("create_document", {{"parentId", parent}, {"name", name}, {"docType", type}, {"position", position}})["id"]
        .get<std::string>();
  };
  const std::string chapter = create(roots["draftId"], "Chapter One", "chapter", 0);
  const std::string note = create(roots["notesId"], "Idea", "note", 0);

  // The first run has 5 words in 21 characters, counting its trailing space, and the pasted run
  // has 3 words in 14, which gives the 8 and 35 expected below.
  const std::string first = body(text("It was a dark night. ") + "," + text("Rain fell hard", true));
  Json saved = cmd.ok("update_document_content", {{"id", chapter}, {"content", first}, {"pastedWords", 3}});
  const std::string today = saved["today"];
  EXPECT_TRUE(today == day_before || today == tavlen::local_date_today()) << today;
  // The counts agree with the counter's own command.
  EXPECT_EQ(cmd.ok("count_documents", {{"contents", {first}}}), Json({8}));
  // The chapter was empty before, so the deltas equal the counts. Comparing the dumped text also
  // fixes the order of the fields in the answer.
  EXPECT_EQ(saved.dump(), R"({"words":8,"chars":35,"wordsDelta":8,"charsDelta":35,"today":")" + today +
                              R"(","todayActivity":{"words":8,"pasted_words":3},"draftWords":8,"draftChars":35})");

  // A second save is measured against the day's baseline; a note is never writing.
  saved = cmd.ok("update_document_content", {{"id", chapter}, {"content", body(text("It was a dark night."))}});
  // The delta compares with the previous save, 5 - 8 = -3, while today's activity compares with
  // the start of the day, 5 - 0 = 5. The pasted run is gone from the text, and the day's pasted
  // words go back to 0 with it.
  EXPECT_EQ(saved["wordsDelta"], -3);
  EXPECT_EQ(saved["todayActivity"], Json({{"words", 5}, {"pasted_words", 0}}));
  // Saving three words into the note moves neither today's words nor the Draft's total; both stay
  // at 5.
  saved = cmd.ok("update_document_content", {{"id", note}, {"content", body(text("one two three"))}});
  EXPECT_EQ(saved["todayActivity"]["words"], 5);
  EXPECT_EQ(saved["draftWords"], 5);

  EXPECT_EQ(cmd.ok("get_project_activity"), Json({{today, {{"words", 5}, {"pasted_words", 0}}}}));
  EXPECT_EQ(cmd.ok("get_project_stats"), Json({{"words", 5}, {"chars", 20}}));
  EXPECT_EQ(cmd.ok("get_chapter_word_counts"), Json::array({{{"id", chapter}, {"name", "Chapter One"}, {"words", 5}}}));
  // Each document's counts come as a pair of words and characters. The note is listed here with
  // its own 3 and 13 even though the Draft leaves it out.
  EXPECT_EQ(cmd.ok("get_document_word_counts")[note], Json({3, 13}));
  // Saving to an id that does not exist is an error and not a silent success, so the caller learns
  // that the text was not kept.
  EXPECT_EQ(cmd.error("update_document_content", {{"id", "nobody"}, {"content", first}}),
            "This document no longer exists, so its changes could not be saved.");
  // wordCount may be left out, as the saves above do, but a value of the wrong type is refused
  // with a message naming the argument and the command.
  EXPECT_EQ(cmd.error("update_document_content", {{"id", chapter}, {"content", first}, {"wordCount", "many"}}),
            "invalid args `wordCount` for command `update_document_content`: expected a 64-bit integer, found a text");
}

TEST(StatsCommands, CountersSwitchesAndMinutes) {
  Cmd cmd;
  // The 18 characters are 15 letters, two spaces and the tab; the line feed at the end is not
  // counted.
  EXPECT_EQ(cmd.ok("count_words", {{"text", "Hello  world\tagain\n"}}), Json({{"words", 3}, {"chars", 18}}));
  // One number comes back for each body, in the order sent. A body that is not JSON counts as 0
  // and does not make the whole call fail.
  EXPECT_EQ(cmd.ok("count_documents", {{"contents", {body(text("Two words")), "not json"}}}), Json({2, 0}));
  EXPECT_EQ(cmd.ok("count_documents", {{"contents", Json::array()}}), Json::array());
  EXPECT_EQ(cmd.ok("get_project_stats"), Json({{"words", 0}, {"chars", 0}}));
  EXPECT_EQ(cmd.ok("get_chapter_word_counts"), Json::array());

  // The note is a document of its own, kept as an escaped string inside the attribute. "Text" is 1
  // word and "Note here" adds 2, so the body counts 3 with footnotes and 1 without.
  const std::string footnote = body(
      text("Text") + "," +
      R"({"type":"footnoteRef","attrs":{"noteContent":"{\"type\":\"doc\",\"content\":[{\"type\":\"paragraph\",\"content\":[{\"type\":\"text\",\"text\":\"Note here\"}]}]}"}})");
  EXPECT_EQ(cmd.ok("get_count_footnotes"), true);
  EXPECT_EQ(cmd.ok("count_documents", {{"contents", {footnote}}}), Json({3}));
  // A command with nothing to report answers null. The choice takes effect at once in the same
  // process, as the next count of the same body shows.
  EXPECT_EQ(cmd.ok("set_count_footnotes", {{"enabled", false}}), nullptr);
  EXPECT_EQ(cmd.ok("get_count_footnotes"), false);
  EXPECT_EQ(cmd.ok("count_documents", {{"contents", {footnote}}}), Json({1}));
  EXPECT_EQ(cmd.ok("set_count_pasted_toward_goals", {{"enabled", false}}), nullptr);
  EXPECT_EQ(cmd.ok("get_count_pasted_toward_goals"), false);

  EXPECT_EQ(cmd.ok("record_writing_minutes", {{"minutes", 1}}), nullptr);
  // Minutes recorded on the same day add up, 1 + 2 = 3, and do not replace each other.
  EXPECT_EQ(cmd.ok("record_writing_minutes", {{"minutes", 2}}), nullptr);
  const Json minutes = cmd.ok("get_project_time_activity");
  // This check is fatal because begin() on an empty object would give no value to read.
  ASSERT_EQ(minutes.size(), 1u);
  EXPECT_EQ(minutes.begin().value(), 3);
  EXPECT_EQ(cmd.error("debug_set_clock_offset", {{"seconds", 60}}), "not available in a release build");
}

TEST(StatsCommands, GoalsAndTargetsReadBackWhatWasWritten) {
  Cmd cmd;
  EXPECT_EQ(cmd.ok("get_goal_settings"), Json({"off", 500, 30, 3500, 210, "daily"}));
  // All four amounts are stored along with the weekly period, so the rule for older weekly goals
  // finds nothing to move and 800 stays the daily figure.
  cmd.ok("set_goal_settings", {{"mode", "words"}, {"wordsPerDay", 800}, {"minutesPerDay", 45}, {"wordsPerWeek", 4000},
                               {"minutesPerWeek", 300}, {"period", "weekly"}});
  EXPECT_EQ(cmd.ok("get_goal_settings"), Json({"words", 800, 45, 4000, 300, "weekly"}));

  EXPECT_EQ(cmd.ok("get_manuscript_target_settings"), Json({0, nullptr, "0,1,2,3,4,5,6"}));
  cmd.ok("set_manuscript_target_settings", {{"targetWords", 90000}, {"deadline", "2025-06-30"}, {"writingDaysCsv", "1,3,5"}});
  EXPECT_EQ(cmd.ok("get_manuscript_target_settings"), Json({90000, "2025-06-30", "1,3,5"}));
  // Leaving the deadline out clears the one stored before; it does not mean that the old date is
  // kept.
  cmd.ok("set_manuscript_target_settings", {{"targetWords", 90000}, {"writingDaysCsv", ""}});
  EXPECT_EQ(cmd.ok("get_manuscript_target_settings"), Json({90000, nullptr, ""}));
  EXPECT_EQ(cmd.ok("get_manuscript_target_celebrated"), false);
  cmd.ok("set_manuscript_target_celebrated", {{"celebrated", true}});
  EXPECT_EQ(cmd.ok("get_manuscript_target_celebrated"), true);

  const std::string draft = cmd.ok("get_system_folder_ids")["draftId"];
  // Targets refer to documents through a foreign key, so a real chapter has to exist before a
  // target can be set.
  const std::string chapter =
      cmd.ok("create_document", {{"parentId", draft}, {"name", "One"}, {"docType", "chapter"}, {"position", 0}})["id"];
  EXPECT_EQ(cmd.ok("get_document_targets"), Json::object());
  cmd.ok("set_document_targets", {{"ids", {chapter}}, {"words", 2500}});
  EXPECT_EQ(cmd.ok("get_document_targets"), Json({{chapter, 2500}}));
  // The chapter is valid and comes first in the list, but its target stays at 2500: one unknown id
  // undoes the whole call.
  EXPECT_EQ(cmd.error("set_document_targets", {{"ids", {chapter, "missing"}}, {"words", 3000}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(cmd.ok("get_document_targets"), Json({{chapter, 2500}}));
  // A null number of words removes the target, and the answer is then an empty object and not an
  // entry holding zero.
  cmd.ok("set_document_targets", {{"ids", {chapter}}, {"words", nullptr}});
  EXPECT_EQ(cmd.ok("get_document_targets"), Json::object());
}

// Writes three bursts over two days, tries one that is refused, and checks after each stage that
// the log still verifies and lists what it should.
TEST(StatsCommands, TheWritingLogRecordsListsAndVerifies) {
  Cmd cmd;
  // Builds a burst that has every required field, so a case differs only in its time and number of
  // words. No place is given, which matters for a check further down.
  auto burst = [](const std::string& at, int words) {
    return Json{{"at", at},        {"doc_id", "d1"},       {"doc_name", "Chapter One"}, {"kind", "edit"},
                {"words_added", words}, {"words_removed", 1}, {"chars_added", words * 5}, {"chars_removed", 4}};
  };
  // An empty log verifies as well: the answer is null, the same as for the filled log later.
  EXPECT_EQ(cmd.ok("verify_chronicle"), nullptr);
  EXPECT_EQ(cmd.ok("list_bursts", {{"limit", 10}, {"offset", 0}}), Json::array());
  for (auto [at, words] : {std::pair{"2025-01-02T09:30:00+01:00", 12}, {"2025-01-02T10:30:00+01:00", 7},
                           {"2025-01-03T08:00:00+01:00", 5}}) {
    EXPECT_EQ(cmd.ok("record_writing_burst", {{"burst", burst(at, words)}}), nullptr);
  }
  // Removing one required field makes the burst invalid. The refusal must leave no entry behind,
  // so the log verifies afterwards and the newest id stays 3.
  Json no_name = burst("2025-01-04T09:30:00+01:00", 3);
  no_name.erase("doc_name");
  EXPECT_EQ(cmd.error("record_writing_burst", {{"burst", no_name}}),
            "invalid args `burst` for command `record_writing_burst`: The writing burst is missing the field “doc_name”.");
  EXPECT_EQ(cmd.ok("verify_chronicle"), nullptr);
  const Json day = cmd.ok("list_bursts", {{"date", "2025-01-02"}, {"limit", 10}, {"offset", 0}});
  // Fatal because the lines below index into the list. The newest burst comes first, so the one of
  // 10:30 with id 2 stands before the one of 09:30 with id 1.
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day[0]["id"], 2);
  EXPECT_EQ(day[0]["words_added"], 7);
  EXPECT_EQ(day[1]["id"], 1);
  // The burst was sent without a place, so "draft" is filled in by the program.
  EXPECT_EQ(day[1]["place"], "draft");
  // A null date lists across all days, and with a limit of 1 the newest entry alone comes back, id
  // 3 from the following day.
  EXPECT_EQ(cmd.ok("list_bursts", {{"date", nullptr}, {"limit", 1}, {"offset", 0}})[0]["id"], 3);
}

// A save whose row of counts cannot be written (a full disk at that moment, stood in for by
// triggers that refuse every write to the counts) has stored its text: it answers ok, with the
// body's own counts and the totals as they are stored, and the next save repairs the counts.
TEST(StatsCommands, ASaveWhoseCountsCannotBeWrittenAnswersOk) {
  Cmd cmd;
  const Json book = cmd.ok("create_project", {{"name", "Full Disk"}, {"parentDir", cmd.books}});
  auto chapter = [&](const char* name, int position) {
    return cmd.ok("create_document", {{"parentId", book["draftId"]}, {"name", name}, {"docType", "chapter"},
                                      {"position", position}})["id"]
        .get<std::string>();
  };
  // A new book's Draft holds words of its own already.
  const std::int64_t seeded = cmd.ok("get_project_stats")["words"];
  const std::string one = chapter("One", 0);
  EXPECT_EQ(cmd.ok("update_document_content", {{"id", one}, {"content", body(text("one two three"))}})["draftWords"],
            seeded + 3);
  // The second chapter is created before the triggers exist, so they can interfere only with its
  // saves.
  const std::string two = chapter("Two", 1);
  {
    // A second connection to the same file puts the triggers in place. They are part of the
    // database's schema, so they also act on the writes of the running process, and the block
    // closes this connection before that process saves again.
    auto db = tavlen::project::Database::open(book["dbPath"].get<std::string>(), {});
    ASSERT_TRUE(db.ok()) << db.error();
    // Counts may be written by inserting a row or by updating one, so each kind of write needs a
    // trigger of its own.
    for (const char* when : {"INSERT", "UPDATE"}) {
      ASSERT_TRUE(db->exec((std::string("CREATE TRIGGER full_") + when + " BEFORE " + when +
                            " ON document_stats BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")
                               .c_str())
                      .ok());
    }
  }
  const std::string content = body(text("four five"));
  // The answer mixes two sources: 2 words and a delta of 2 come from the body just sent, while the
  // Draft's total comes from the stored counts, which still hold only the three words of the first
  // chapter.
  const Json saved = cmd.ok("update_document_content", {{"id", two}, {"content", content}});
  EXPECT_EQ(saved["words"], 2);
  EXPECT_EQ(saved["wordsDelta"], 2);
  EXPECT_EQ(saved["draftWords"], seeded + 3);
  // Reading the text back proves that the failed write of the counts did not undo the write of the
  // content.
  EXPECT_EQ(cmd.ok("get_document_content", {{"id", two}}), content);
  {
    auto db = tavlen::project::Database::open(book["dbPath"].get<std::string>(), {});
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("DROP TRIGGER full_INSERT; DROP TRIGGER full_UPDATE;").ok());
  }
  // The repaired total takes in all 3 words of the second chapter, 3 + 3 = 6 over the seeded ones.
  // Adding only the one new word would give 4.
  EXPECT_EQ(cmd.ok("update_document_content", {{"id", two}, {"content", body(text("four five six"))}})["draftWords"],
            seeded + 6);
}

}  // namespace

TEST(StatsCommands, EveryWordCountsOnceWhateverOrderTheLocalDatesComeIn) {
  // Three windows on one book, one after the other: the first far to the west, the second far to
  // the east (a later date, whatever the time), the third to the west again, so that its date
  // comes round a second time, as after flying west or setting the clock back.
  tavlen::testing::CmdSandbox box("stats");
  // Each window is a new process with the time zone set in its environment. The sandbox stays the
  // same, so all of them work on the same book.
  auto window = [&](const char* zone) {
    box.extra_environment = {std::string("TZ=") + zone};
    return std::make_unique<tavlen::testing::CmdSession>(box);
  };
  // create_project makes a folder and a file named after the book inside the parent folder; the
  // later windows open the book by this path.
  const fs::path file = box.books / "Atlas" / "Atlas.tavlen";
  std::string chapter;
  std::vector<std::string> words;
  // Adds to the shared list of words and saves the whole text again, so the chapter grows from 100
  // to 300 to 350 words. Returns the day that the save was booked on.
  auto write = [&](tavlen::testing::CmdSession& cmd, int more) {
    for (int i = 0; i < more; ++i) words.push_back("word");
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return cmd.ok("update_document_content", {{"id", chapter}, {"content", body(text(line))}})["today"].get<std::string>();
  };
  std::string west_day, east_day;
  {
    // In this form of TZ a plus sign means west of Greenwich, so this window runs 12 hours behind
    // UTC and the eastern one 14 hours ahead. The 26 hours between them put the east on a later
    // date at any moment.
    auto west = window("WEST+12");
    west->ok("create_project", {{"name", "Atlas"}, {"parentDir", box.books}});
    const Json roots = west->ok("get_system_folder_ids");
    chapter = west->ok("create_document", {{"parentId", roots["draftId"]}, {"name", "One"}, {"docType", "chapter"},
                                           {"position", 0}})["id"];
    west_day = write(*west, 100);
    // The process is ended, with a clean exit code, before the next window opens the same file.
    EXPECT_EQ(west->finish(), 0);
  }
  {
    auto east = window("EAST-14");
    EXPECT_EQ(east->ok("open_project", {{"path", file}})["status"], "ok");
    east_day = write(*east, 200);
    EXPECT_EQ(east->finish(), 0);
  }
  // Dates written as year, month and day sort as text in the order of time, so a plain string
  // comparison is enough.
  ASSERT_LT(west_day, east_day);
  auto west = window("WEST+12");
  EXPECT_EQ(west->ok("open_project", {{"path", file}})["status"], "ok");
  // The date may have moved on meanwhile; its words are the 50 written now either way.
  const std::string again = write(*west, 50);
  const Json activity = west->ok("get_project_activity");
  std::int64_t total = 0;
  // Measured against its old starting count of 0, the first date would now show 350 words and the
  // sum would be 550. Each word counted once gives 100 + 200 + 50 = 350.
  for (const auto& [day, figures] : activity.items()) total += figures["words"].get<std::int64_t>();
  EXPECT_EQ(total, 350) << activity.dump();
  EXPECT_EQ(activity[east_day]["words"], 200) << activity.dump();
  // If the western date is still the same, its 100 words grow by the new 50 to 150. If midnight
  // has passed there, the new date holds just the 50.
  EXPECT_EQ(activity[again]["words"], again == west_day ? 150 : 50) << activity.dump();
}
