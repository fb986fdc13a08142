// Words written per day: the per-document day baselines, the day step that every counting save
// runs, the reckoning of a day's words and pasted words, and the minutes spent writing.
//
// Commands (each locks the open project's database for its call):
//   "get_project_activity"       -> get_project_activity       {day: {"words", "pasted_words"}}
//   "get_project_time_activity"  -> get_project_time_activity  {day: minutes}
//   "record_writing_minutes" {minutes} -> record_writing_minutes (null)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/json.h"
#include "project/database.h"

namespace tavlen::stats {

// One day's figures: words written and the pasted share of them; either may be negative.
struct DailyActivity {
  std::int64_t words = 0;
  std::int64_t pasted_words = 0;
};
void to_json(tavlen::Json& json, const DailyActivity& activity);

// The local calendar date of a moment, "%Y-%m-%d": the key of every daily figure. No day offset:
// a save at 00:01 belongs to the new day.
std::string day_key(tavlen::SystemTime when);

// What one save changed of a document, for the day step.
struct DayChange {
  bool counts = false;        // in the Draft tree and of a type that counts toward the manuscript
  std::int64_t old_words = 0;   // before the save
  std::int64_t new_words = 0;   // after it (already stored in document_stats)
  std::int64_t old_pasted = 0;  // pasted words before the save
  std::int64_t new_pasted = 0;  // pasted words after it
};

// The day step of a save at `now`: keeps the document's baseline of the day (resetting the day's
// baselines at its first counting save, or when the day's row was written by someone else, and
// pruning baselines older than seven days then), and reckons the day. A document that does not
// count only shifts a baseline it already has today, so its change is not writing. Statements run
// one by one; a failure leaves what was written before it.
tavlen::Status apply_day_step(project::Database& db, tavlen::SystemTime now, std::string_view doc_id,
                              const DayChange& change);

// Moves a document's baselines by a change that is not writing (a snapshot restore, a recount):
// those of every day it has one of, so that no day counts the change, also when its date comes
// round again; nothing happens without such a baseline.
tavlen::Status shift_baseline(project::Database& db, std::string_view doc_id, std::int64_t words_delta,
                              std::int64_t pasted_delta);
// The same for the document's baselines of every day but `day`.
tavlen::Status shift_baselines_except(project::Database& db, std::string_view day, std::string_view doc_id,
                                      std::int64_t words_delta, std::int64_t pasted_delta);

// Rewrites the day's words and pasted words from its carried values and its baselines, when they
// differ from what the row holds.
tavlen::Status reckon_today(project::Database& db, std::string_view day);

// The day's stored figures; zeros when the day has no row or the read fails.
DailyActivity activity_for(project::Database& db, std::string_view day);

// Every day with a row, by day key.
tavlen::Result<std::map<std::string, DailyActivity>> get_project_activity(project::Database& db);
tavlen::Result<std::map<std::string, std::int64_t>> get_project_time_activity(project::Database& db);

// A day's figures set whole from outside the editor (the sample book's history): the day's words
// and pasted words replace what its row held, and then, only when that succeeded, its minutes
// replace the day's minutes. The row counts as written by someone else, so a save later that day
// carries its words on.
tavlen::Status set_day_history(project::Database& db, std::string_view day, std::int64_t words, std::int64_t pasted,
                               std::int64_t minutes);

// Adds minutes (any number, 0 or negative included) to the day of `now`.
tavlen::Status record_writing_minutes(project::Database& db, std::int64_t minutes, tavlen::SystemTime now);

}  // namespace tavlen::stats
