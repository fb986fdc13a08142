// The statistics commands as a black box: tavlen-cmd run on a script of calls, in a sandbox of
// its own, working on its stand-by database.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "ids.h"
#include "json.h"

using tavlen::Json;
namespace fs = std::filesystem;

namespace {

std::string call(const std::string& cmd, const Json& args = Json::object()) {
  return Json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
}

// Runs tavlen-cmd on the script with every folder it may write in a fresh sandbox; answers the
// output lines as JSON.
std::vector<Json> run(const std::string& script) {
  const fs::path box = fs::temp_directory_path() / ("tavlen-stats-cmd-" + tavlen::new_uuid());
  fs::create_directories(box / "home");
  EXPECT_TRUE(tavlen::write_file_atomic(box / "script.jsonl", script).ok());
  const std::string command = "env -i HOME='" + (box / "home").string() + "' XDG_DATA_HOME='" + (box / "data").string() +
                              "' TAVLEN_CONFIG_DIR='" + (box / "config").string() + "' PATH=/usr/bin:/bin '" +
                              TAVLEN_CMD + "' < '" + (box / "script.jsonl").string() + "'";
  std::vector<Json> lines;
  FILE* out = ::popen(command.c_str(), "r");
  EXPECT_NE(out, nullptr);
  if (out) {
    std::string line;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines.push_back(Json::parse(line, nullptr, false));
      line.clear();
    }
    EXPECT_EQ(::pclose(out), 0);
  }
  std::error_code ignored;
  fs::remove_all(box, ignored);
  return lines;
}

Json ok(Json value) { return Json{{"ok", std::move(value)}}; }
Json error(const std::string& text) { return Json{{"error", text}}; }

TEST(StatsCommands, CountersSavingAndCountsOnTheStandBy) {
  const std::string doc = R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Two words"}]}]})";
  auto lines = run(call("count_words", {{"text", "Hello  world\tagain\n"}}) +
                   call("count_documents", {{"contents", {doc, "not json"}}}) +
                   call("count_documents", {{"contents", Json::array()}}) +
                   call("update_document_content", {{"id", "nope"}, {"content", doc}, {"pastedWords", 0}}) +
                   call("update_document_content", {{"id", "nope"}, {"content", doc}, {"wordCount", "many"}}) +
                   call("get_project_stats") + call("get_chapter_word_counts") +
                   call("record_writing_minutes", {{"minutes", 2}}) + call("get_count_footnotes") +
                   call("set_count_footnotes", {{"enabled", false}}) + call("get_count_footnotes") +
                   call("debug_set_clock_offset", {{"seconds", 60}}));
  std::vector<Json> expected = {
      ok({{"words", 3}, {"chars", 18}}),
      ok({2, 0}),
      ok(Json::array()),
      error("This document no longer exists, so its changes could not be saved."),
      error("invalid args `wordCount` for command `update_document_content`: expected a 64-bit integer, found a text"),
      ok({{"words", 0}, {"chars", 0}}),
      ok(Json::array()),
      ok(nullptr),
      ok(true),
      ok(nullptr),
      ok(false),
      error("not available in a release build"),
  };
  EXPECT_EQ(lines, expected);
}

TEST(StatsCommands, GoalsTargetsAndSwitchesReadBackWhatWasWritten) {
  auto lines = run(call("get_goal_settings") +
                   call("set_goal_settings", {{"mode", "words"}, {"wordsPerDay", 800}, {"minutesPerDay", 45},
                                              {"wordsPerWeek", 4000}, {"minutesPerWeek", 300}, {"period", "weekly"}}) +
                   call("get_goal_settings") + call("get_manuscript_target_settings") +
                   call("set_manuscript_target_settings", {{"targetWords", 90000}, {"deadline", "2025-06-30"},
                                                           {"writingDaysCsv", "1,3,5"}}) +
                   call("get_manuscript_target_settings") +
                   call("set_manuscript_target_settings", {{"targetWords", 90000}, {"writingDaysCsv", ""}}) +
                   call("get_manuscript_target_settings") + call("set_manuscript_target_celebrated", {{"celebrated", true}}) +
                   call("get_manuscript_target_celebrated") + call("get_document_targets") +
                   call("set_document_targets", {{"ids", {"missing"}}, {"words", 2500}}) +
                   call("set_count_pasted_toward_goals", {{"enabled", false}}) + call("get_count_pasted_toward_goals"));
  std::vector<Json> expected = {
      ok({"off", 500, 30, 3500, 210, "daily"}),
      ok(nullptr),
      ok({"words", 800, 45, 4000, 300, "weekly"}),
      ok({0, nullptr, "0,1,2,3,4,5,6"}),
      ok(nullptr),
      ok({90000, "2025-06-30", "1,3,5"}),
      ok(nullptr),
      ok({90000, nullptr, ""}),
      ok(nullptr),
      ok(true),
      ok(Json::object()),
      error("FOREIGN KEY constraint failed"),
      ok(nullptr),
      ok(false),
  };
  EXPECT_EQ(lines, expected);
}

TEST(StatsCommands, TheWritingLogRecordsListsAndVerifies) {
  auto burst = [](const std::string& at, int words) {
    return Json{{"at", at},        {"doc_id", "d1"},       {"doc_name", "Chapter One"}, {"kind", "edit"},
                {"words_added", words}, {"words_removed", 1}, {"chars_added", words * 5}, {"chars_removed", 4}};
  };
  Json no_name = burst("2025-01-02T09:30:00+01:00", 3);
  no_name.erase("doc_name");
  auto lines = run(call("verify_chronicle") + call("list_bursts", {{"limit", 10}, {"offset", 0}}) +
                   call("record_writing_burst", {{"burst", burst("2025-01-02T09:30:00+01:00", 12)}}) +
                   call("record_writing_burst", {{"burst", burst("2025-01-02T10:30:00+01:00", 7)}}) +
                   call("record_writing_burst", {{"burst", burst("2025-01-03T08:00:00+01:00", 5)}}) +
                   call("record_writing_burst", {{"burst", no_name}}) + call("verify_chronicle") +
                   call("list_bursts", {{"date", "2025-01-02"}, {"limit", 10}, {"offset", 0}}));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], ok(nullptr));
  EXPECT_EQ(lines[1], ok(Json::array()));
  EXPECT_EQ(lines[2], ok(nullptr));
  EXPECT_EQ(lines[5], error("invalid args `burst` for command `record_writing_burst`: The writing burst is missing the field “doc_name”."));
  EXPECT_EQ(lines[6], ok(nullptr));
  const Json& day = lines[7]["ok"];
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day[0]["id"], 2);
  EXPECT_EQ(day[0]["words_added"], 7);
  EXPECT_EQ(day[1]["id"], 1);
  EXPECT_EQ(day[1]["place"], "draft");
  EXPECT_EQ(day[1]["pasted_words"], 0);
}

}  // namespace
