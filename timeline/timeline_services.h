// The timeline's part of the services record: the events of documents deleted from the binder go
// with them.
#pragma once

#include "project/services.h"

namespace tavlen::timeline {

// Fills `services.documents_deleted`; leaves the rest of the record as it is.
void provide_timeline(project::Services& services);

}  // namespace tavlen::timeline
