// Storing plotlines and markers.
#include "timeline/plotlines_markers.h"

#include "common/clock.h"
#include "common/ids.h"
#include "project/sql_params.h"
#include "timeline/internal/json_fields.h"

namespace tavlen::timeline {

using project::Database;
using project::Statement;
namespace sql = project::sql;

namespace {

// Columns are read by index, so this must match the SELECT in get_timeline_plotlines: adding or
// moving a column there means renumbering here. The first column that cannot be read ends the row
// with its error.
Result<TimelinePlotline> plotline_from_row(const Statement& row) {
  TimelinePlotline plotline;
  // The three pairs take columns 0 to 2 in the order listed, which is why the next read starts at
  // 3.
  if (Status read = sql::text_columns(row, {{&plotline.id, "id"}, {&plotline.name, "name"}, {&plotline.color, "color"}});
      !read) {
    return read.take_error();
  }
  auto position = sql::int32_column(row, 3, "position");
  if (!position) return position.take_error();
  plotline.position = *position;
  auto entry = sql::optional_text_column(row, 4, "codex_entry_id");
  if (!entry) return entry.take_error();
  plotline.codex_entry_id = std::move(*entry);
  auto created = sql::text_column(row, 5, "created_at");
  if (!created) return created.take_error();
  plotline.created_at = std::move(*created);
  return plotline;
}

// Tied by index to the SELECT in get_timeline_markers, in the same way as the plotline reader
// above.
Result<TimelineMarker> marker_from_row(const Statement& row) {
  TimelineMarker marker;
  if (Status read = sql::text_columns(row, {{&marker.id, "id"}, {&marker.label, "label"}}); !read) {
    return read.take_error();
  }
  auto start = sql::real_column(row, 2, "start_key");
  if (!start) return start.take_error();
  marker.start_key = *start;
  // A NULL end is a valid point in time and gives an empty optional; only an end of an unreadable
  // kind fails the row.
  auto end = optional_real_column(row, 3, "end_key");
  if (!end) return end.take_error();
  marker.end_key = *end;
  auto color = sql::text_column(row, 4, "color");
  if (!color) return color.take_error();
  marker.color = std::move(*color);
  auto band = sql::integer_column(row, 5, "draw_band");
  if (!band) return band.take_error();
  // The flag is stored as an integer; any value other than 0 reads as true.
  marker.draw_band = *band != 0;
  auto created = sql::text_column(row, 6, "created_at");
  if (!created) return created.take_error();
  marker.created_at = std::move(*created);
  return marker;
}

// Shared by the two vector overloads below; the record's type selects the single-record to_json.
// An empty vector gives an empty array, not null.
template <class Record>
Json list_json(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const Record& record : records) out.push_back(to_json(record));
  return out;
}

}  // namespace

Json to_json(const TimelinePlotline& plotline) {
  Json out = Json::object();
  out["id"] = plotline.id;
  out["name"] = plotline.name;
  out["color"] = plotline.color;
  out["position"] = plotline.position;
  // The key is written even without an entry, as null, so a reader finds the same set of keys in
  // each plotline.
  out["codex_entry_id"] = optional_json(plotline.codex_entry_id);
  out["created_at"] = plotline.created_at;
  return out;
}

Json to_json(const TimelineMarker& marker) {
  Json out = Json::object();
  out["id"] = marker.id;
  out["label"] = marker.label;
  out["start_key"] = marker.start_key;
  out["end_key"] = optional_json(marker.end_key);
  out["color"] = marker.color;
  out["draw_band"] = marker.draw_band;
  out["created_at"] = marker.created_at;
  return out;
}

Json to_json(const std::vector<TimelinePlotline>& plotlines) { return list_json(plotlines); }
Json to_json(const std::vector<TimelineMarker>& markers) { return list_json(markers); }

// Lanes can share a position, since an update stores whatever position it is given; the name then
// decides their order.
Result<std::vector<TimelinePlotline>> get_timeline_plotlines(Database& db) {
  return read_list(db, "SELECT id, name, color, position, codex_entry_id, created_at FROM timeline_plotlines"
                       " ORDER BY position, name",
                   &plotline_from_row, "plotline");
}

// The id and creation time are made here, and the answer is the record that was bound to the
// INSERT, not a row read back.
Result<TimelinePlotline> create_timeline_plotline(Database& db, std::string_view name, std::string_view color,
                                                  const std::optional<std::string>& codex_entry_id) {
  TimelinePlotline plotline{new_uuid(), std::string(name), std::string(color), 0, codex_entry_id, now_rfc3339()};
  // MAX over an empty table is NULL, which COALESCE turns into -1, so the first lane gets 0. With
  // lanes at 0 and 2 the next gets 3: gaps are not filled.
  auto next = sql::first_int(db, "SELECT COALESCE(MAX(position), -1) + 1 FROM timeline_plotlines");
  // The position stays 0 when the query fails, gives no value or leaves the 32-bit range: a
  // largest position of 2147483647 would give 2147483648, which no longer fits. Creating the lane
  // goes on in each case.
  if (next && *next && **next >= INT32_MIN && **next <= INT32_MAX) plotline.position = static_cast<std::int32_t>(**next);
  Status inserted = sql::run(db,
                             "INSERT INTO timeline_plotlines (id, name, color, position, codex_entry_id, created_at)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                             {plotline.id, plotline.name, plotline.color, std::int64_t{plotline.position},
                              sql::optional_text(plotline.codex_entry_id), plotline.created_at});
  if (!inserted) return inserted.take_error();
  return plotline;
}

// All four fields are overwritten together, so a caller changing one must send the current values
// of the others. The position is not compared with those of other lanes.
Status update_timeline_plotline(Database& db, std::string_view id, std::string_view name, std::string_view color,
                                std::int32_t position, const std::optional<std::string>& codex_entry_id) {
  return sql::run(db, "UPDATE timeline_plotlines SET name=?1, color=?2, position=?3, codex_entry_id=?4 WHERE id=?5",
                  {name, color, std::int64_t{position}, sql::optional_text(codex_entry_id), id});
}

// Only the lane's own row is named; the remaining lanes keep their positions, so a gap can stay
// behind. An id that matches no row deletes nothing.
Status delete_timeline_plotline(Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM timeline_plotlines WHERE id=?1", {id});
}

// Markers with the same start key have no second sort column, so their order among themselves is
// not fixed.
Result<std::vector<TimelineMarker>> get_timeline_markers(Database& db) {
  return read_list(db, "SELECT id, label, start_key, end_key, color, draw_band, created_at FROM timeline_markers"
                       " ORDER BY start_key",
                   &marker_from_row, "marker");
}

// Nothing is checked here: the caller answers for the label's length, for finite keys and for a
// `draw_band` that agrees with `end_key`. create_timeline_marker does this before it calls.
Status insert_timeline_marker(Database& db, const TimelineMarker& marker) {
  return sql::run(db,
                  "INSERT INTO timeline_markers (id, label, start_key, end_key, color, draw_band, created_at)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                  {marker.id, marker.label, marker.start_key, optional_real(marker.end_key), marker.color,
                   std::int64_t{marker.draw_band ? 1 : 0}, marker.created_at});
}

// Both checks run before any SQL, so a refused marker leaves the table as it was.
Result<TimelineMarker> create_timeline_marker(Database& db, std::string_view label, double start_key,
                                              std::optional<double> end_key, std::string_view color) {
  if (Status label_fits = check_marker_label(label); !label_fits) return label_fits.take_error();
  if (Status placed = check_span(start_key, end_key, "marker"); !placed) return placed.take_error();
  // The values follow the order in which TimelineMarker declares its fields; reordering the struct
  // means reordering them here. The band flag comes from the presence of an end alone, even one
  // equal to the start.
  TimelineMarker marker{new_uuid(),         std::string(label), start_key, end_key, std::string(color),
                        end_key.has_value(), now_rfc3339()};
  if (Status inserted = insert_timeline_marker(db, marker); !inserted) return inserted.take_error();
  return marker;
}

// The band flag is worked out again from the end key sent. Leaving the end out therefore turns a
// period back into a point: the stored end becomes NULL and `draw_band` 0.
Status update_timeline_marker(Database& db, std::string_view id, std::string_view label, double start_key,
                              std::optional<double> end_key, std::string_view color) {
  if (Status label_fits = check_marker_label(label); !label_fits) return label_fits;
  if (Status placed = check_span(start_key, end_key, "marker"); !placed) return placed;
  return sql::run(db,
                  "UPDATE timeline_markers SET label=?1, start_key=?2, end_key=?3, color=?4, draw_band=?5 WHERE id=?6",
                  {label, start_key, optional_real(end_key), color, std::int64_t{end_key ? 1 : 0}, id});
}

// Matching no row is not an error in SQL, so deleting the same marker twice does no harm.
Status delete_timeline_marker(Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM timeline_markers WHERE id=?1", {id});
}

}  // namespace tavlen::timeline
