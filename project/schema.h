// The schema of a project file: bringing any file (or the in-memory stand-by) to the current
// tables, columns and indexes, its one-time data moves and seeds, and the counting steps that the
// statistics subsystem adds to every open.
#pragma once

#include <functional>

#include "database.h"

namespace tavlen {

// Brings the connection to the current schema: creates what is missing, adds the columns older
// files lack (each addition's failure ignored), copies the old research tree into the binder once,
// seeds the project mode, built-in note templates, labels and statuses where their tables are
// empty, then recounts the stored counts with the project's footnote choice. Each statement
// runs by itself: steps done before a failure stay done and the next open carries on. Idempotent.
// Database::open runs it; nothing else needs to.
Status init_schema(Database& db);

// What the word counter adds to every open, at a fixed place of init_schema. The statistics
// subsystem fills it at start-up with set_count_hooks; until then the step is skipped.
struct CountHooks {
  // Recounts every stored word and character count with the current counter (no day given),
  // told this database's own "count_footnotes" choice (false only for a stored "0"), and rewrites
  // the counts that differ, in one transaction. A failure fails the open. The choice is handed
  // over rather than kept process-wide, so that opening another book only to read from it
  // changes nothing of how the open project counts.
  std::function<Status(Database& db, bool count_footnotes)> recount;
};

// Installs the counting hooks for every later open of the process (replacing earlier ones).
void set_count_hooks(CountHooks hooks);

}  // namespace tavlen
