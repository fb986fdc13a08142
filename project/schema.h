// The schema of a project file: bringing any file (or the in-memory stand-by) to the current
// tables, columns and indexes, its one-time data moves and seeds, and the recount of every open.
#pragma once

#include "project/database.h"
#include "project/services.h"

namespace tavlen::project {

// Brings the connection to the current schema: creates what is missing, adds the columns older
// files lack (each addition's failure ignored), copies the old research tree into the binder once,
// seeds the project mode, built-in note templates, labels and statuses where their tables are
// empty, then recounts the stored counts with the project's footnote choice through
// `services.recount` (skipped when it is empty). Each statement runs by itself: steps done before
// a failure stay done and the next open carries on. Idempotent. Database::open runs it; nothing
// else needs to.
Status init_schema(Database& db, const Services& services);

}  // namespace tavlen::project
