// The statistics' part of the services record: the recount of every open, the counting of a body
// that the binder saved or replaced, and the Draft's word count that the backups compare.
#pragma once

#include "project/services.h"

namespace tavlen::stats {

// Fills `services.recount`, `body_saved` (answering the SaveResult as JSON), `body_replaced` and
// `draft_words`; leaves the rest of the record as it is.
void provide_counting(project::Services& services);

}  // namespace tavlen::stats
