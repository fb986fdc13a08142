// The counting switches.
#include "stats/counting_switches.h"

#include <string>

#include "project/project_settings.h"
#include "stats/day_activity.h"
#include "stats/recount.h"

namespace tavlen::stats {

using project::Database;
using tavlen::Result;
using tavlen::Status;

namespace {

// A failed read stays an error and is not taken for the default. Without a row the inner test is
// false, so the answer is true.
Result<bool> read_switch(Database& db, std::string_view key) {
  auto value = project::read_project_setting(db, key);
  if (!value) return value.take_error();
  return !(*value && **value == "0");
}

}  // namespace

Result<bool> get_count_footnotes(Database& db) { return read_switch(db, "count_footnotes"); }

Status set_count_footnotes(Database& db, bool enabled, tavlen::SystemTime now) {
  if (Status stored = project::write_project_setting(db, "count_footnotes", enabled ? "1" : "0"); !stored) {
    return stored;
  }
  // Runs before the recount, so that documents still lacking a stats row are covered too.
  if (Status filled = backfill_missing_stats(db); !filled) return filled;
  // With a baseline of 80 and a count going from 100 to 110, the baseline becomes 90 and the day
  // keeps its 20 words.
  return recount_word_counts(db, enabled, day_key(now));
}

Result<bool> get_count_pasted_toward_goals(Database& db) { return read_switch(db, "count_pasted_toward_goals"); }

Status set_count_pasted_toward_goals(Database& db, bool enabled) {
  return project::write_project_setting(db, "count_pasted_toward_goals", enabled ? "1" : "0");
}

}  // namespace tavlen::stats
