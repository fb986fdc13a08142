// Shifting events and markers along the axis by a signed amount: everything from a cut-off key, or
// exactly the events and markers named by id. A start and its end always move together.
//
// The interface reaches it through "shift_timeline_events" {delta, fromKey?, ids?, markerIds?}
// (locking the open project's database for its whole run): with `ids` (an empty list too) the listed
// events and the markers of `markerIds` move, in one transaction; otherwise with `fromKey`
// everything at or after it moves; otherwise the command answers kNothingToShift. The answer is the
// number of events moved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::timeline {

inline constexpr const char* kNothingToShift = "Nothing to shift: pass either a cut-off point or a list of events.";

// Moves every event and every marker whose start is at or after `from_key`; answers the number of
// events moved (markers are not counted). Events get one new `updated_at`.
Result<std::int64_t> shift_timeline_events_from(project::Database& db, double from_key, double delta);

// Moves the listed events and markers (an id listed twice moves twice) in one transaction, both or
// neither; answers the number of events moved.
Result<std::int64_t> shift_timeline_by_id(project::Database& db, const std::vector<std::string>& event_ids,
                                          const std::vector<std::string>& marker_ids, double delta);

// The command's choice between the two.
Result<std::int64_t> shift_timeline(project::Database& db, double delta, std::optional<double> from_key,
                                    const std::optional<std::vector<std::string>>& event_ids,
                                    const std::optional<std::vector<std::string>>& marker_ids);

}  // namespace tavlen::timeline
