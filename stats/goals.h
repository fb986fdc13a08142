// The writing goal and the book's target: project settings that the back end only stores and
// gives back (every computation on them happens in the interface).
//
// Commands (each locks the open project's database for its call):
//   "get_goal_settings"                -> get_goal_settings, as [mode, wordsPerDay, minutesPerDay,
//                                         wordsPerWeek, minutesPerWeek, period]
//   "set_goal_settings" {mode, wordsPerDay, minutesPerDay, wordsPerWeek, minutesPerWeek, period}
//   "get_manuscript_target_settings"   -> [targetWords, deadline or null, writingDaysCsv]
//   "set_manuscript_target_settings" {targetWords, deadline?, writingDaysCsv}
//   "get_manuscript_target_celebrated" -> true or false
//   "set_manuscript_target_celebrated" {celebrated}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "project/database.h"

namespace tavlen::stats {

// The goal: a mode ("off", "words", "minutes"), a period ("daily", "weekly") and one target per
// combination. Mode and period are stored as sent, unchecked.
struct GoalSettings {
  std::string mode = "off";
  std::int64_t words_per_day = 500;
  std::int64_t minutes_per_day = 30;
  std::int64_t words_per_week = 3500;
  std::int64_t minutes_per_week = 210;
  std::string period = "daily";
};
// The wire form is an array in declaration order.
void to_json(tavlen::Json& json, const GoalSettings& goal);

// A goal number stored under `key`, when its text is a strict signed 64-bit decimal; never fails.
std::optional<std::int64_t> read_goal_number(project::Database& db, std::string_view key);
// The stored goal with the defaults for what is missing or unreadable; a weekly goal of an older
// project, kept in the per-day keys, is read as the weekly one. Never fails.
GoalSettings get_goal_settings(project::Database& db);
// Six upserts in order, without a transaction; the first failure ends it.
tavlen::Status set_goal_settings(project::Database& db, const GoalSettings& goal);

// The book's word target (0: none), deadline (a local date as the interface sent it) and
// writing days (weekday numbers 0 = Sunday to 6 joined by ","), all unchecked.
struct ManuscriptTarget {
  std::int64_t target_words = 0;
  std::optional<std::string> deadline;
  std::string writing_days = "0,1,2,3,4,5,6";
};
// The wire form is [targetWords, deadline or null, writingDaysCsv].
void to_json(tavlen::Json& json, const ManuscriptTarget& target);

// Never fails: a missing or unreadable value takes its default; an empty deadline is none.
ManuscriptTarget get_manuscript_target_settings(project::Database& db);
// Three upserts in order (no deadline stores the empty text); the first failure ends it.
tavlen::Status set_manuscript_target_settings(project::Database& db, const ManuscriptTarget& target);

// Whether reaching the target was celebrated: true only for a stored "1". Never fails.
bool get_manuscript_target_celebrated(project::Database& db);
tavlen::Status set_manuscript_target_celebrated(project::Database& db, bool celebrated);

}  // namespace tavlen::stats
