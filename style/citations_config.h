// The citation settings of a style (key "citations"): whether citation marks are formatted, with
// which CSL style, the user's own CSL file and the bibliography's title.
#pragma once

#include <cstdint>
#include <string>

#include "style/field_table.h"

namespace tavlen::style {

// The eight CSL styles the program carries, and the user's own file. Written as "apa", "mla",
// "chicago_notes", "chicago_author_date", "harvard", "ieee", "vancouver", "ama", "custom".
enum class CitationStyleId : std::uint8_t {
  apa, mla, chicago_notes, chicago_author_date, harvard, ieee, vancouver, ama, custom,
};

// Defaults are the new style's values and what an absent key reads as.
struct CitationsConfig {
  bool enabled = false;              // builds and previews format citations only when set
  CitationStyleId style = CitationStyleId::apa;
  std::string custom_csl_path;       // read only for `custom`; surrounding white space ignored
  std::string bibliography_title;    // blank: the style's default title
  bool operator==(const CitationsConfig&) const = default;
};

const EnumTable& enum_table(const CitationStyleId*);
const RecordTable<CitationsConfig>& record_table(const CitationsConfig*);

}  // namespace tavlen::style
