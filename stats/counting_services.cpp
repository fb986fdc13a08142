// The statistics' services.
#include "stats/counting_services.h"

#include "stats/document_save.h"
#include "stats/manuscript_counts.h"
#include "stats/recount.h"

namespace tavlen::stats {

using project::Database;
using tavlen::Result;

void provide_counting(project::Services& services) {
  services.recount = [](Database& db, bool count_footnotes) { return recount_word_counts(db, count_footnotes); };
  // The answer always holds a value: count_saved_body logs a counting failure and still returns a
  // SaveResult, because the text is already stored.
  services.body_saved = [](Database& db, const project::BodyChange& change) -> Result<tavlen::Json> {
    return tavlen::Json(count_saved_body(db, change));
  };
  // Unlike body_saved, a failure here reaches the caller; the change moves the document's
  // baselines and is not reckoned as writing.
  services.body_replaced = [](Database& db, const project::BodyChange& change) {
    return count_replaced_body(db, change);
  };
  services.draft_words = [](Database& db) -> Result<std::int64_t> {
    auto counts = get_draft_stats(db);
    if (!counts) return counts.take_error();
    return counts->words;
  };
}

}  // namespace tavlen::stats
