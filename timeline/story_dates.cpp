// Counting and converting the events' story-date labels.
#include "timeline/story_dates.h"

#include <map>

#include "common/clock.h"
#include "common/ids.h"
#include "project/sql_params.h"
#include "timeline/plotlines_markers.h"

namespace tavlen::timeline {

using project::Database;
namespace sql = project::sql;

namespace {

// SQLite's TRIM takes spaces only: a label of a tab still counts.
constexpr const char* kCounts = "TRIM(COALESCE(story_date_label, '')) != ''";
constexpr const char* kFallbackColor = "#8a7a63";

// One distinct trimmed label with the lowest and highest start key seen for it. Both begin as the
// key of the first event, so a label used once has `first` equal to `last`.
struct Group {
  std::string label;
  double first = 0;
  double last = 0;
};

}  // namespace

Result<std::int64_t> story_date_label_count(Database& db) {
  auto count = sql::first_int(db, std::string("SELECT COUNT(*) FROM timeline_events WHERE ") + kCounts);
  if (!count) return count.take_error();
  return count->value_or(0);
}

Result<std::int64_t> convert_story_dates(Database& db, bool into_periods, const std::vector<std::string>& palette) {
  // Begun before the read, so reading, adding markers and clearing belong together. Each early
  // return below leaves the transaction uncommitted.
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();

  std::vector<std::string> ids;
  std::vector<Group> groups;
  {
    // Maps a label to its place in `groups`. The vector keeps the order of first appearance, which
    // the map would lose by sorting; a place, unlike a pointer, stays valid as the vector grows.
    std::map<std::string, std::size_t> index;
    // The statement lives only in this block, so it is gone before the writes below start.
    auto stmt = sql::prepare(db, std::string("SELECT id, TRIM(story_date_label), story_sort_key FROM timeline_events"
                                             " WHERE ") + kCounts + " ORDER BY story_sort_key");
    if (!stmt) return stmt.take_error();
    for (;;) {
      auto row = stmt->step();
      if (!row) return row.take_error();
      if (!*row) break;
      auto id = sql::text_column(*stmt, 0, "id");
      auto label = sql::text_column(*stmt, 1, "story_date_label");
      auto key = sql::real_column(*stmt, 2, "story_sort_key");
      // A row that cannot be read joins no group, and since its id is not collected either, its
      // label is not cleared.
      if (!id || !label || !key) continue;
      ids.push_back(std::move(*id));
      // The label is copied into the map, so it can still be moved into the new group below.
      auto [at, added] = index.emplace(*label, groups.size());
      if (added) {
        groups.push_back(Group{std::move(*label), *key, *key});
      } else {
        Group& group = groups[at->second];
        if (*key < group.first) group.first = *key;
        if (*key > group.last) group.last = *key;
      }
    }
  }
  if (ids.empty()) return std::int64_t{0};

  if (into_periods) {
    const std::string now = now_rfc3339();
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const Group& group = groups[i];
      TimelineMarker marker;
      marker.id = new_uuid();
      marker.label = group.label;
      marker.start_key = group.first;
      // Spring at keys 2 and 5 becomes a period from 2 to 5; Winter at 3 alone stays a point
      // without an end.
      if (group.last > group.first) marker.end_key = group.last;
      // With seven colours the eighth group (i = 7) starts again at the first.
      marker.color = palette.empty() ? kFallbackColor : palette[i % palette.size()];
      marker.draw_band = marker.end_key.has_value();
      marker.created_at = now;
      if (Status inserted = insert_timeline_marker(db, marker); !inserted) return inserted.take_error();
    }
  }

  const std::string now = now_rfc3339();
  std::int64_t cleared = 0;
  for (const std::string& id : ids) {
    Status done = sql::run(db, "UPDATE timeline_events SET story_date_label = '', updated_at = ?1 WHERE id = ?2",
                           {std::string_view(now), std::string_view(id)});
    if (!done) return done.take_error();
    // Adds the rows each update really touched, so the answer counts events and not groups.
    cleared += db.changes();
  }
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return cleared;
}

}  // namespace tavlen::timeline
