// Merging imported sources into the stored list: a source already there is refreshed in place,
// a new one is appended under an id no other source has.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "citations/citation_source.h"

namespace tavlen::citations {

// The letters and digits of the text (every script), each lower-cased on its own; the rest is
// dropped: "10.1000/XYZ-123" gives "101000xyz123", "The Hobbit!" gives "thehobbit".
std::string norm(std::string_view text);

// The stored list with its matched sources refreshed (keeping their id and `include_uncited`),
// followed by the unmatched imported sources under unused ids. A stored source matches once at
// most: first by DOI, ISBN, or title with the same year; then, for an imported source with an id,
// by the same id together with DOI, ISBN, title or first author's family name.
std::vector<CitationSource> merge_import(const std::vector<CitationSource>& stored,
                                         const std::vector<CitationSource>& imported);

}  // namespace tavlen::citations
