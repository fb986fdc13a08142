// The special-page commands as the command registry calls them.
//
// Commands:
//   "create_special_page" {parentId, docType, position} -> the new Document: placed like
//       "create_document" (the index among the parent's children, later siblings shifted), named
//       and filled from the special-page catalogue; locks the open project's database
//   "default_paper_size" -> "letter" or "a4", from the locale that decides paper sizes
#pragma once

#include <cstdint>
#include <string>

#include "binder/document_record.h"
#include "common/result.h"
#include "project/database.h"
#include "registry/command_registry.h"

namespace tavlen::bookparts {

// Creates a page of `doc_type` under the parent at the index `position` among its children, with
// the catalogue's name and content. A parent that names no document answers "Query returned no
// rows" and nothing is written.
Result<binder::Document> create_special_page(project::Database& db, const std::string& parent_id,
                                             const std::string& doc_type, std::int32_t position);

void register_commands(registry::Registry& registry);

}  // namespace tavlen::bookparts
