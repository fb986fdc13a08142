// Keeping the stored counts true to the counter: the recount of every stored count (at every
// open of a database, and after the footnote switch changes) and the backfill of documents that
// have no counts yet.
#pragma once

#include <optional>
#include <string>

#include "project/database.h"

namespace tavlen::stats {

// Recounts every document that has a row in document_stats with `count_footnotes`, and rewrites
// in one transaction the rows whose counts changed; none changed, no transaction. With a day, the
// documents' baselines of that day move by each word change, so that the recount is not writing.
// A failure writes nothing.
tavlen::Status recount_word_counts(project::Database& db, bool count_footnotes,
                                   const std::optional<std::string>& day = std::nullopt);

// Gives every document of a counting type that has no row in document_stats its counts, in one
// transaction, with the footnote choice of the database itself. Nothing missing, no transaction.
tavlen::Status backfill_missing_stats(project::Database& db);

}  // namespace tavlen::stats
