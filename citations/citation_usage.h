// How often the project's stored documents cite each source id, for the sources view.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binder/document_record.h"
#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::citations {

using UsageCounts = std::map<std::string, std::uint32_t>;

// Counts the citation nodes with a source id in every document's content, passing over documents
// that lie inside the Trash folder at any depth (when its id is known) and blank contents.
UsageCounts count_citation_uses(const std::vector<binder::Document>& documents,
                                const std::optional<std::string>& trash_id);

// Reads every document and counts; ensures the root folders first (a failure there only means
// nothing is passed over). Fails with the database's error when the documents cannot be read.
Result<UsageCounts> citation_usage(project::Database& db);

// The answer of "citation_usage": {source id: count}.
Json usage_to_json(const UsageCounts& counts);

}  // namespace tavlen::citations
