// The counting switches of a project, kept as project settings: "count_footnotes" (footnote text
// counts as words everywhere) and "count_pasted_toward_goals" (read only by the interface). The
// backup word mark beside them belongs to the backups (project_settings.h).
//
// The footnote switch is read from the database being counted, every time: a count of the open
// project always follows that project's own choice, and opening another book (to import its
// codex, say) cannot change it.
//
// Commands (each locks the open project's database for its call, but the last):
//   "get_count_footnotes" / "set_count_footnotes" {enabled}
//   "get_count_pasted_toward_goals" / "set_count_pasted_toward_goals" {enabled}
//   "debug_set_clock_offset" {seconds} -> always the error "not available in a release build"
#pragma once

#include "common/clock.h"
#include "project/database.h"

namespace tavlen::stats {

// false exactly when the stored text is "0"; true for any other text and a missing row.
tavlen::Result<bool> get_count_footnotes(project::Database& db);
// Stores the choice, then gives every counted document its counts and recounts them all with the
// new rule, moving today's baselines (the day of `now`) by each change so that the switch is not
// writing. A failure after the first step leaves the new choice stored.
tavlen::Status set_count_footnotes(project::Database& db, bool enabled, tavlen::SystemTime now);

tavlen::Result<bool> get_count_pasted_toward_goals(project::Database& db);
tavlen::Status set_count_pasted_toward_goals(project::Database& db, bool enabled);

}  // namespace tavlen::stats
