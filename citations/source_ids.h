// Small readings of a source that the imports share: the year in free text and the id that a
// source without one is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "citations/citation_source.h"

namespace tavlen::citations {

// The first run of four ASCII digits whose value lies in 1000..2999 ("c. 1850?" gives 1850,
// "12345" gives 1234, "n.d." none).
std::optional<std::int32_t> parse_year(std::string_view text);

// The first author's family part (or the title's first word, or "source"), lower-cased and kept to
// letters and digits, then the year or "nd", then "-counter" when the counter is above 0:
// "smith2020", "thend", "smith2020-2".
std::string suggest_id(const CitationSource& source, std::size_t counter);

}  // namespace tavlen::citations
