// The eight CSL styles the program carries, with the en-US locale they are formatted with. The
// texts are the CSL project's published files (CC BY-SA 3.0), embedded from citations/styles/.
#pragma once

#include <string_view>

#include "style/citations_config.h"

namespace tavlen::citations {

// The carried text of a built-in style; empty for `custom`.
std::string_view builtin_style_text(style::CitationStyleId id);
// The carried file name of a built-in style ("apa.csl"); empty for `custom`.
std::string_view builtin_style_file(style::CitationStyleId id);
// The CSL locale file of US English, the one locale the processor is given.
std::string_view en_us_locale_text();

// The bibliography's title when the settings leave it blank: "Works Cited" for MLA,
// "Bibliography" for both Chicago styles, Harvard and a custom file, "References" for the rest.
std::string_view default_bibliography_title(style::CitationStyleId id);
// The settings' title without surrounding white space, or the style's default when that is empty.
std::string bibliography_title(const style::CitationsConfig& config);

}  // namespace tavlen::citations
