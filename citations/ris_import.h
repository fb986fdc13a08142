// Reading a RIS export (one tagged field per line, records from a TY line to an ER line) into new
// citation sources. Pure: nothing is read from disk or stored.
#pragma once

#include <string_view>
#include <vector>

#include "citations/citation_source.h"
#include "common/result.h"

namespace tavlen::citations {

inline constexpr std::string_view kNoRisRecords = "No records found in that .ris file.";

// One source per record in file order, each with a suggested id (two records can share one; the
// merge settles that). Tag lines are "XY  - value" with an upper-case tag; indented lines continue
// a title or a note. `text` is valid UTF-8. Fails with kNoRisRecords when no record is found.
Result<std::vector<CitationSource>> import_ris(std::string_view text);

}  // namespace tavlen::citations
