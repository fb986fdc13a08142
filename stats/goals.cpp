// The writing goal and the book's target, kept as project settings.
#include "stats/goals.h"

#include "project/project_settings.h"

namespace tavlen::stats {

using project::Database;
using tavlen::Json;
using tavlen::Status;

namespace {

// The stored text of a key; none when the row is missing or cannot be read.
std::optional<std::string> stored_text(Database& db, std::string_view key) {
  auto value = project::read_project_setting(db, key);
  // A failed read becomes "no value" here, which is what lets the getters below answer with
  // defaults instead of an error.
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

void to_json(Json& json, const GoalSettings& goal) {
  // The positions carry the meaning, since there are no keys: a field put in the middle would
  // shift every later one for the reader.
  json = Json::array({goal.mode, goal.words_per_day, goal.minutes_per_day, goal.words_per_week,
                      goal.minutes_per_week, goal.period});
}

std::optional<std::int64_t> read_goal_number(Database& db, std::string_view key) {
  auto text = stored_text(db, key);
  if (!text) return std::nullopt;
  // Text that is not a strict integer gives none, just like a missing row, so callers handle both
  // with one value_or.
  return project::parse_setting_integer(*text);
}

GoalSettings get_goal_settings(Database& db) {
  // The initialisers already hold the defaults, so a branch below that leaves a field alone leaves
  // it at its default.
  GoalSettings goal;
  const GoalSettings defaults;
  if (auto mode = stored_text(db, "goal_mode")) goal.mode = *mode;
  auto words_day = read_goal_number(db, "goal_words_per_day");
  auto minutes_day = read_goal_number(db, "goal_minutes_per_day");
  auto words_week = read_goal_number(db, "goal_words_per_week");
  auto minutes_week = read_goal_number(db, "goal_minutes_per_week");
  if (auto period = stored_text(db, "goal_period")) goal.period = *period;

  // Older projects kept a weekly goal in the per-day keys; once the goal is saved both weekly
  // keys exist and this reading no longer applies.
  if (goal.period == "weekly" && !words_week && !minutes_week) {
    // Only the number of the active mode moves to its weekly field. With period "weekly", mode
    // "words" and "5000" under goal_words_per_day, words_per_week becomes 5000, words_per_day
    // stays 500, and the minutes stored per day are still read as per day.
    if (goal.mode == "words") {
      goal.minutes_per_day = minutes_day.value_or(defaults.minutes_per_day);
      goal.words_per_week = words_day.value_or(defaults.words_per_week);
    } else if (goal.mode == "minutes") {
      goal.words_per_day = words_day.value_or(defaults.words_per_day);
      goal.minutes_per_week = minutes_day.value_or(defaults.minutes_per_week);
    } else {
      // Any other mode, "off" included, does not tell which number was the weekly one, so both
      // move and both per-day fields keep their defaults.
      goal.words_per_week = words_day.value_or(defaults.words_per_week);
      goal.minutes_per_week = minutes_day.value_or(defaults.minutes_per_week);
    }
    return goal;
  }
  goal.words_per_day = words_day.value_or(defaults.words_per_day);
  goal.minutes_per_day = minutes_day.value_or(defaults.minutes_per_day);
  goal.words_per_week = words_week.value_or(defaults.words_per_week);
  goal.minutes_per_week = minutes_week.value_or(defaults.minutes_per_week);
  return goal;
}

Status set_goal_settings(Database& db, const GoalSettings& goal) {
  // The period goes last, so a save that switches to "weekly" has its weekly numbers stored before
  // the period that makes them count.
  const std::pair<const char*, std::string> rows[] = {
      {"goal_mode", goal.mode},
      {"goal_words_per_day", std::to_string(goal.words_per_day)},
      {"goal_minutes_per_day", std::to_string(goal.minutes_per_day)},
      {"goal_words_per_week", std::to_string(goal.words_per_week)},
      {"goal_minutes_per_week", std::to_string(goal.minutes_per_week)},
      {"goal_period", goal.period},
  };
  for (const auto& [key, value] : rows) {
    // Rows written before a failure stay: if the third write fails, the new mode and words per day
    // stand beside the older values of the rest.
    if (Status written = project::write_project_setting(db, key, value); !written) return written;
  }
  return {};
}

void to_json(Json& json, const ManuscriptTarget& target) {
  // Both branches are Json because the conditional needs one common type. A missing deadline still
  // takes its place as null, so writing_days stays at index 2.
  json = Json::array({target.target_words, target.deadline ? Json(*target.deadline) : Json(nullptr),
                      target.writing_days});
}

ManuscriptTarget get_manuscript_target_settings(Database& db) {
  ManuscriptTarget target;
  if (auto text = stored_text(db, "manuscript_target_words")) {
    // Unreadable text counts as 0, the same as no target.
    target.target_words = project::parse_setting_integer(*text).value_or(0);
  }
  // The setter writes "" for no deadline, so an empty text is turned back into none here.
  if (auto deadline = stored_text(db, "manuscript_deadline"); deadline && !deadline->empty()) {
    target.deadline = *deadline;
  }
  if (auto days = stored_text(db, "manuscript_writing_days")) target.writing_days = *days;
  return target;
}

Status set_manuscript_target_settings(Database& db, const ManuscriptTarget& target) {
  Status written = project::write_project_setting(db, "manuscript_target_words", std::to_string(target.target_words));
  if (!written) return written;
  // Clearing the deadline must overwrite the row with "", since skipping the write would leave the
  // former date in force.
  written = project::write_project_setting(db, "manuscript_deadline", target.deadline.value_or(""));
  if (!written) return written;
  return project::write_project_setting(db, "manuscript_writing_days", target.writing_days);
}

bool get_manuscript_target_celebrated(Database& db) {
  // A missing row compares as an empty optional and so gives false, as does any text other than
  // exactly "1".
  return stored_text(db, "manuscript_target_celebrated") == std::optional<std::string>("1");
}

Status set_manuscript_target_celebrated(Database& db, bool celebrated) {
  return project::write_project_setting(db, "manuscript_target_celebrated", celebrated ? "1" : "0");
}

}  // namespace tavlen::stats
