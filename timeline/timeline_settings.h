// The timeline's three project settings: the story calendar, the view settings and the unit label.
// Their readers never fail: a missing or unreadable value reads as its default.
//
// The interface reaches them through these commands (each locks the open project's database for
// its one statement; an error answer is the error's text):
//   "get_timeline_calendar" -> get_timeline_calendar     "set_timeline_calendar" {calendar} -> set_timeline_calendar
//   "get_timeline_view" -> get_timeline_view             "set_timeline_view" {view} -> set_timeline_view
//   "get_timeline_unit_label" -> get_timeline_unit_label "set_timeline_unit_label" {label} -> set_timeline_unit_label
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::timeline {

// How the axis keys map onto calendar days. The default is the calendar switched off.
struct TimelineCalendar {
  bool enabled = false;
  std::string epoch_date;     // the day of key 0, "YYYY-MM-DD"; "" while none is chosen
  double days_per_unit = 1.0;
  std::optional<std::string> date_field_id;  // the custom field that dates chapters and scenes
};

// The four keys in order, compact where written; a whole `days_per_unit` keeps ".0".
Json to_json(const TimelineCalendar& calendar);
// An object with `enabled`, `epoch_date` and `days_per_unit` required (`date_field_id` optional,
// other keys ignored), or an array of the four values in order, the fourth optional. The reason
// names the key; any other value fails "expected struct TimelineCalendar".
Result<TimelineCalendar> calendar_from_json(const Json& value);
// The same from text, where a key given twice also fails.
Result<TimelineCalendar> calendar_from_text(std::string_view text);

TimelineCalendar get_timeline_calendar(project::Database& db);
Status set_timeline_calendar(project::Database& db, const TimelineCalendar& calendar);

// The stored text when it holds a JSON object (unchanged, spacing and all), else "{}".
std::string get_timeline_view(project::Database& db);
// Stores the text unchanged when it is a JSON object; refuses anything else with
// "Invalid parameter name: the timeline view must be a JSON object".
Status set_timeline_view(project::Database& db, std::string_view view);

// The stored label unchanged (also "" or blanks); "Day" when none can be read.
std::string get_timeline_unit_label(project::Database& db);
Status set_timeline_unit_label(project::Database& db, std::string_view label);

}  // namespace tavlen::timeline
