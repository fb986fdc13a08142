// Moving events and markers along the axis.
#include "timeline/timeline_shift.h"

#include "common/clock.h"
#include "project/sql_params.h"

namespace tavlen::timeline {

using project::Database;
namespace sql = project::sql;

namespace {

constexpr const char* kMoveEvent =
    "UPDATE timeline_events SET story_sort_key = story_sort_key + ?1,"
    " end_sort_key = CASE WHEN end_sort_key IS NULL THEN NULL ELSE end_sort_key + ?1 END, updated_at = ?2";
constexpr const char* kMoveMarker =
    "UPDATE timeline_markers SET start_key = start_key + ?1,"
    " end_key = CASE WHEN end_key IS NULL THEN NULL ELSE end_key + ?1 END";

}  // namespace

Result<std::int64_t> shift_timeline_events_from(Database& db, double from_key, double delta) {
  const std::string now = now_rfc3339();
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  Status events = sql::run(db, std::string(kMoveEvent) + " WHERE story_sort_key >= ?3",
                           {delta, std::string_view(now), from_key});
  if (!events) return events.take_error();
  const std::int64_t moved = db.changes();
  Status markers = sql::run(db, std::string(kMoveMarker) + " WHERE start_key >= ?2", {delta, from_key});
  if (!markers) return markers.take_error();
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return moved;
}

Result<std::int64_t> shift_timeline_by_id(Database& db, const std::vector<std::string>& event_ids,
                                          const std::vector<std::string>& marker_ids, double delta) {
  if (event_ids.empty() && marker_ids.empty()) return std::int64_t{0};
  const std::string now = now_rfc3339();
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  std::int64_t moved = 0;
  const std::string move_event = std::string(kMoveEvent) + " WHERE id = ?3";
  for (const std::string& id : event_ids) {
    Status done = sql::run(db, move_event, {delta, std::string_view(now), std::string_view(id)});
    if (!done) return done.take_error();
    moved += db.changes();
  }
  const std::string move_marker = std::string(kMoveMarker) + " WHERE id = ?2";
  for (const std::string& id : marker_ids) {
    Status done = sql::run(db, move_marker, {delta, std::string_view(id)});
    if (!done) return done.take_error();
  }
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return moved;
}

Result<std::int64_t> shift_timeline(Database& db, double delta, std::optional<double> from_key,
                                    const std::optional<std::vector<std::string>>& event_ids,
                                    const std::optional<std::vector<std::string>>& marker_ids) {
  if (event_ids) return shift_timeline_by_id(db, *event_ids, marker_ids.value_or(std::vector<std::string>{}), delta);
  if (from_key) return shift_timeline_events_from(db, *from_key, delta);
  return err(kNothingToShift);
}

}  // namespace tavlen::timeline
