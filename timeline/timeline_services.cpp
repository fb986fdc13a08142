// Filling the services record's seam for deleted documents.
#include "timeline/timeline_services.h"

#include "timeline/timeline_events.h"

namespace tavlen::timeline {

void provide_timeline(project::Services& services) {
  services.documents_deleted = [](project::Database& db, const std::vector<std::string>& document_ids) {
    return delete_events_of_documents(db, document_ids);
  };
}

}  // namespace tavlen::timeline
