// Story dates into markers: counting the events that still carry a free-text story date, and
// turning those labels into markers (one per distinct label, a period where a label spans more
// than one key) or clearing them.
//
// The interface reaches them through "story_date_label_count" -> story_date_label_count and
// "convert_story_dates" {intoPeriods, palette} -> convert_story_dates, each locking the open
// project's database for its whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::timeline {

// The events whose label is not empty once spaces are trimmed from both ends.
Result<std::int64_t> story_date_label_count(project::Database& db);

// In one transaction: reads the counting labels, groups them by trimmed label in order of first
// appearance by start key, adds one marker per group when `into_periods` (coloured from the palette
// in turn, "#8a7a63" when it is empty), and clears the labels of exactly the events read. Answers
// the number of labels cleared.
Result<std::int64_t> convert_story_dates(project::Database& db, bool into_periods, const std::vector<std::string>& palette);

}  // namespace tavlen::timeline
