// The document record of the tools' book writers.
#include "tools/internal/document_record.h"

#include "common/clock.h"
#include "common/ids.h"

namespace tavlen::tools {

// Builds the record in memory and stores nothing. `content` is taken by value so a caller can move
// a long text in.
binder::Document new_document_record(const std::string& parent_id, const std::string& name,
                                     const std::string& doc_type, std::string content, std::int32_t position) {
  binder::Document doc;
  doc.id = new_uuid();
  doc.parent_id = parent_id;
  doc.name = name;
  doc.doc_type = doc_type;
  doc.content = std::move(content);
  doc.position = position;
  doc.created_at = now_rfc3339();
  // Copied rather than read from the clock again, so a new document's two times are equal.
  doc.updated_at = doc.created_at;
  return doc;
}

}  // namespace tavlen::tools
