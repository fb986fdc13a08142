// Plotlines (the timeline's lanes) and markers (named points and periods of story time): records,
// listing, creating, updating and deleting.
//
// The interface reaches them through these commands (each locks the open project's database for
// its statements; an error answer is the error's text):
//   "get_timeline_markers" -> get_timeline_markers
//   "create_timeline_marker" {label, startKey, endKey?, color} -> create_timeline_marker
//   "update_timeline_marker" {id, label, startKey, endKey?, color} -> update_timeline_marker
//   "delete_timeline_marker" {id} -> delete_timeline_marker
//   "get_timeline_plotlines" -> get_timeline_plotlines
//   "create_timeline_plotline" {name, color, codexEntryId?} -> create_timeline_plotline
//   "update_timeline_plotline" {id, name, color, position, codexEntryId?} -> update_timeline_plotline
//   "delete_timeline_plotline" {id} -> delete_timeline_plotline
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::timeline {

// One lane. Positions are appended at the maximum plus one and never renumbered here; the
// interface renumbers the lanes when the author reorders them.
struct TimelinePlotline {
  std::string id;
  std::string name;
  std::string color;  // a CSS colour, stored as sent
  std::int32_t position = 0;
  std::optional<std::string> codex_entry_id;
  std::string created_at;
};

// A named moment, or a period when it has an end; `draw_band` is set exactly when it has one.
struct TimelineMarker {
  std::string id;
  std::string label;
  double start_key = 0;
  std::optional<double> end_key;
  std::string color;
  bool draw_band = false;
  std::string created_at;
};

Json to_json(const TimelinePlotline& plotline);
Json to_json(const TimelineMarker& marker);
Json to_json(const std::vector<TimelinePlotline>& plotlines);
Json to_json(const std::vector<TimelineMarker>& markers);

// By position, then name; unreadable rows are left out (and logged).
Result<std::vector<TimelinePlotline>> get_timeline_plotlines(project::Database& db);
// Appended after the largest position in use (0 when that cannot be read).
Result<TimelinePlotline> create_timeline_plotline(project::Database& db, std::string_view name, std::string_view color,
                                                  const std::optional<std::string>& codex_entry_id);
// Replaces the four fields (no entry removes the link); an unknown id changes nothing.
Status update_timeline_plotline(project::Database& db, std::string_view id, std::string_view name,
                                std::string_view color, std::int32_t position,
                                const std::optional<std::string>& codex_entry_id);
// Its events stay, without a plotline.
Status delete_timeline_plotline(project::Database& db, std::string_view id);

// By start key; unreadable rows are left out (and logged).
Result<std::vector<TimelineMarker>> get_timeline_markers(project::Database& db);
Result<TimelineMarker> create_timeline_marker(project::Database& db, std::string_view label, double start_key,
                                              std::optional<double> end_key, std::string_view color);
// Replaces every field but the creation time; an unknown id changes nothing.
Status update_timeline_marker(project::Database& db, std::string_view id, std::string_view label, double start_key,
                              std::optional<double> end_key, std::string_view color);
Status delete_timeline_marker(project::Database& db, std::string_view id);

// Inserts a marker row as it stands (the story-date conversion makes its own).
Status insert_timeline_marker(project::Database& db, const TimelineMarker& marker);

}  // namespace tavlen::timeline
