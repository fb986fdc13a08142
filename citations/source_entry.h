// Conversion between the project's citation sources and the CSL processor's entries (CSL-JSON
// items), and the small text functions the imports share. All of them are pure and never fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "citations/citation_source.h"
#include "common/json.h"

namespace tavlen::citations {

// One source as a CSL-JSON item keyed by its trimmed id ("untitled" when blank). Blank source
// fields are left out. The type is `source_type` when it is one of the ten offered types ("video"
// is written "motion_picture"), else "book"; the container title is kept only for the five types
// that sit in a container; names are split at their first two commas (family / family, given /
// family, suffix, given); the URL, with its accessed year, only when it parses as a web address.
Json source_to_entry(const CitationSource& source);

// A CSL-JSON item (as the BibTeX reader gives it) as a source. Values of an unexpected JSON type
// read as absent. For a thesis or a report the item's publisher is the institution and goes to
// `organization`; a person whose family name is "others" with no given name is left out.
CitationSource entry_to_source(const Json& item);

// The first run of four ASCII digits whose value lies in 1000..2999.
std::optional<std::int32_t> parse_year(std::string_view text);

// An id for a source: the first author's family name (else the title's first word), its letters and
// digits only, lower-cased ("source" when none is left), then the year or "nd", then "-{counter}"
// when the counter is above 0.
std::string suggest_id(const CitationSource& source, std::uint32_t counter);

// TeX's typed dashes and quotation marks as the real characters: "---" em dash, "--" en dash, "``"
// and "''" double quotes, then "`" opens a single quote that the next "'" closes.
std::string tex_marks(std::string_view text);

}  // namespace tavlen::citations
