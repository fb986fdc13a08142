// Reading and storing the timeline's calendar, view settings and unit label.
#include "timeline/timeline_settings.h"

#include "common/json_read.h"
#include "project/project_settings.h"
#include "timeline/internal/json_fields.h"

namespace tavlen::timeline {

namespace {

// A key renamed here would no longer find the row an existing project holds, and its setting would
// silently read as the default.
constexpr const char* kCalendarKey = "timeline_calendar";
constexpr const char* kViewKey = "timeline_view";
constexpr const char* kUnitLabelKey = "timeline_unit_label";

// The stored text of a key; none for no row or a failed read.
std::optional<std::string> stored(project::Database& db, const char* key) {
  auto value = project::read_project_setting(db, key);
  // The error is dropped, so the readers below cannot tell a failing database from a missing row
  // and give their default for both.
  if (!value) return std::nullopt;
  return *value;
}

// Shared by the view's reader and writer so both accept the same texts; malformed JSON, `[]` and
// `3` all fail it.
bool is_object_text(std::string_view text) {
  auto value = parse_json_text(text);
  return value && value->is_object();
}

}  // namespace

// This is the stored form: calendar_from_json must find the required keys under these same names,
// or a saved calendar turns into the default.
Json to_json(const TimelineCalendar& calendar) {
  Json out = Json::object();
  out["enabled"] = calendar.enabled;
  out["epoch_date"] = calendar.epoch_date;
  out["days_per_unit"] = calendar.days_per_unit;
  out["date_field_id"] = optional_json(calendar.date_field_id);
  return out;
}

Result<TimelineCalendar> calendar_from_json(const Json& value) {
  TimelineCalendar calendar;
  if (value.is_array()) {
    if (value.size() < 3 || value.size() > 4) {
      return err("invalid length " + std::to_string(value.size()) + ", expected struct TimelineCalendar with 4 elements");
    }
    // The array form is turned into an object and read once more, so both forms share the checks
    // below. Three values go on without a `date_field_id`; two or five are refused above.
    Json object = {{"enabled", value[0]}, {"epoch_date", value[1]}, {"days_per_unit", value[2]}};
    if (value.size() == 4) object["date_field_id"] = value[3];
    return calendar_from_json(object);
  }
  if (!value.is_object()) return err("invalid type: " + describe(value) + ", expected struct TimelineCalendar");
  auto enabled = value.find("enabled");
  if (enabled == value.end()) return err("missing field `enabled`");
  // Nothing is converted: `1` or `"true"` is refused.
  if (!enabled->is_boolean()) return err("field `enabled`: expected true or false, found " + describe(*enabled));
  calendar.enabled = enabled->get<bool>();
  if (Status read = required_text(value, "epoch_date", calendar.epoch_date); !read) return read.take_error();
  if (Status read = required_number(value, "days_per_unit", calendar.days_per_unit); !read) return read.take_error();
  if (Status read = optional_text(value, "date_field_id", calendar.date_field_id); !read) return read.take_error();
  return calendar;
}

Result<TimelineCalendar> calendar_from_text(std::string_view text) {
  std::string repeated;
  auto value = parse_json_text(text, JsonReadOptions{kMaxJsonDepth, &repeated});
  if (!value) return value.take_error();
  // A repeated key does not fail the parse but is handed back in `repeated`, so it needs its own
  // test: `enabled` given twice ends here, even with equal values.
  if (!repeated.empty()) return err("duplicate field `" + repeated + "`");
  return calendar_from_json(*value);
}

TimelineCalendar get_timeline_calendar(project::Database& db) {
  auto text = stored(db, kCalendarKey);
  if (!text) return {};
  auto calendar = calendar_from_text(*text);
  // One bad field discards the whole calendar; values that did read are not mixed with defaults.
  return calendar ? *calendar : TimelineCalendar{};
}

Status set_timeline_calendar(project::Database& db, const TimelineCalendar& calendar) {
  return project::write_project_setting(db, kCalendarKey, to_json(calendar).dump());
}

std::string get_timeline_view(project::Database& db) {
  auto text = stored(db, kViewKey);
  // Tested on reading too, so a row holding something other than an object still gives callers an
  // object to parse.
  if (!text || !is_object_text(*text)) return "{}";
  return *text;
}

Status set_timeline_view(project::Database& db, std::string_view view) {
  if (!is_object_text(view)) return err("Invalid parameter name: the timeline view must be a JSON object");
  return project::write_project_setting(db, kViewKey, view);
}

std::string get_timeline_unit_label(project::Database& db) {
  return stored(db, kUnitLabelKey).value_or("Day");
}

Status set_timeline_unit_label(project::Database& db, std::string_view label) {
  return project::write_project_setting(db, kUnitLabelKey, label);
}

}  // namespace tavlen::timeline
