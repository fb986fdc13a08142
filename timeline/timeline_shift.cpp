// Moving events and markers along the axis.
#include "timeline/timeline_shift.h"

#include <cmath>
#include <limits>
#include <utility>

#include "common/clock.h"
#include "project/sql_params.h"

namespace tavlen::timeline {

using project::Database;
namespace sql = project::sql;

namespace {

constexpr const char* kMoveEvent =
    "UPDATE timeline_events SET story_sort_key = story_sort_key + ?1,"
    " end_sort_key = CASE WHEN end_sort_key IS NULL THEN NULL ELSE end_sort_key + ?1 END, updated_at = ?2";
// Markers get no new time, so the delta is the only parameter here and the callers' WHERE starts
// at ?2.
constexpr const char* kMoveMarker =
    "UPDATE timeline_markers SET start_key = start_key + ?1,"
    " end_key = CASE WHEN end_key IS NULL THEN NULL ELSE end_key + ?1 END";

// Beyond the largest finite number SQLite's sums turn into infinities.
constexpr double kLargest = std::numeric_limits<double>::max();

// Must be returned before the commit, since its text promises that nothing moved.
Error off_the_axis() {
  return err("Shifting by that much would carry an event or a marker past the largest number the timeline can "
             "hold, where it would lose its place. Nothing was moved.");
}

// Whether a query counting the rows that left (or would leave) the finite numbers finds any.
Result<bool> any_off_the_axis(Database& db, std::string_view query, std::initializer_list<sql::Param> params) {
  auto count = sql::first_int(db, query, params);
  if (!count) return count.take_error();
  // The result wraps an optional, hence the double dereference; no row counts as none found.
  return *count && **count > 0;
}

}  // namespace

Result<std::int64_t> shift_timeline_events_from(Database& db, double from_key, double delta) {
  const std::string now = now_rfc3339();
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // Each row moves exactly once here, so the sums can be tested before any write, on the same rows
  // the updates below pick. A missing end makes its comparison NULL, which leaves the start to
  // decide.
  for (const char* query :
       {"SELECT COUNT(*) FROM timeline_events WHERE story_sort_key >= ?1 AND"
        " (abs(story_sort_key + ?2) > ?3 OR abs(end_sort_key + ?2) > ?3)",
        "SELECT COUNT(*) FROM timeline_markers WHERE start_key >= ?1 AND"
        " (abs(start_key + ?2) > ?3 OR abs(end_key + ?2) > ?3)"}) {
    auto off = any_off_the_axis(db, query, {from_key, delta, kLargest});
    if (!off) return off.take_error();
    if (*off) return off_the_axis();
  }
  // The start alone decides: with a cut-off of 5, an event from 2 to 8 stays where it is and one
  // starting at 5 moves.
  Status events = sql::run(db, std::string(kMoveEvent) + " WHERE story_sort_key >= ?3",
                           {delta, std::string_view(now), from_key});
  if (!events) return events.take_error();
  // Read before the marker update, which would replace the count.
  const std::int64_t moved = db.changes();
  Status markers = sql::run(db, std::string(kMoveMarker) + " WHERE start_key >= ?2", {delta, from_key});
  if (!markers) return markers.take_error();
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return moved;
}

Result<std::int64_t> shift_timeline_by_id(Database& db, const std::vector<std::string>& event_ids,
                                          const std::vector<std::string>& marker_ids, double delta) {
  // Answered without opening a transaction.
  if (event_ids.empty() && marker_ids.empty()) return std::int64_t{0};
  const std::string now = now_rfc3339();
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  std::int64_t moved = 0;
  const std::string move_event = std::string(kMoveEvent) + " WHERE id = ?3";
  for (const std::string& id : event_ids) {
    Status done = sql::run(db, move_event, {delta, std::string_view(now), std::string_view(id)});
    if (!done) return done.take_error();
    // An unknown id adds 0 and a repeated one counts again: an event at 1, listed twice with a
    // delta of 3, ends at 7 and adds 2.
    moved += db.changes();
  }
  const std::string move_marker = std::string(kMoveMarker) + " WHERE id = ?2";
  for (const std::string& id : marker_ids) {
    Status done = sql::run(db, move_marker, {delta, std::string_view(id)});
    if (!done) return done.take_error();
  }
  // An id may be listed more than once and moves each time, so the moved rows are looked at
  // afterwards; the transaction undoes everything when one of them left the axis.
  for (const auto& [ids, query] :
       {std::pair{&event_ids, "SELECT COUNT(*) FROM timeline_events WHERE id = ?1 AND"
                              " (abs(story_sort_key) > ?2 OR abs(end_sort_key) > ?2)"},
        std::pair{&marker_ids, "SELECT COUNT(*) FROM timeline_markers WHERE id = ?1 AND"
                               " (abs(start_key) > ?2 OR abs(end_key) > ?2)"}}) {
    for (const std::string& id : *ids) {
      // The keys have already moved, so no delta is added here. An overflow on an earlier pass
      // still shows, because adding the same finite delta again leaves an infinity infinite.
      auto off = any_off_the_axis(db, query, {std::string_view(id), kLargest});
      if (!off) return off.take_error();
      if (*off) return off_the_axis();
    }
  }
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return moved;
}

Result<std::int64_t> shift_timeline(Database& db, double delta, std::optional<double> from_key,
                                    const std::optional<std::vector<std::string>>& event_ids,
                                    const std::optional<std::vector<std::string>>& marker_ids) {
  // Refused before either path begins its transaction; the overflow tests count on a finite delta.
  if (!std::isfinite(delta)) return err("The shift is not a finite number, so nothing was moved.");
  if (from_key && !std::isfinite(*from_key)) {
    return err("The point to shift from is not a finite number, so nothing was moved.");
  }
  // Event ids win over a cut-off. Marker ids count only beside an event list, so a caller moving
  // markers alone passes an empty one.
  if (event_ids) return shift_timeline_by_id(db, *event_ids, marker_ids.value_or(std::vector<std::string>{}), delta);
  if (from_key) return shift_timeline_events_from(db, *from_key, delta);
  return err(kNothingToShift);
}

}  // namespace tavlen::timeline
