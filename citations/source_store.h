// The project's citation sources as stored: one JSON text under the project setting
// "citation_sources", always read and written whole.
#pragma once

#include <vector>

#include "citations/citation_source.h"
#include "common/clock.h"
#include "project/database.h"

namespace tavlen::citations {

// The stored list in stored order. Never fails: a missing row, a failing query and stored text
// that does not read all give the empty list, silently.
std::vector<CitationSource> get_citation_sources(project::Database& db);

// Replaces the stored list with `sources` in one upsert. Stored text that does not read would be
// lost for good by the replacement (every reader sees it as the empty list, so the interface's next
// save overwrites it): it is first copied to "citation_sources_unreadable_{now as UTC RFC 3339}"
// and the copy is logged under "citations". A failed copy stops the save.
Status save_citation_sources(project::Database& db, const std::vector<CitationSource>& sources, SystemTime now);

}  // namespace tavlen::citations
