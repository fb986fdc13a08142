// The citation settings of a style (key "citations"): whether citation marks are formatted, by
// which CSL style, the user's own CSL file and the bibliography's title. What they mean to a
// build belongs to the citations code; this is their record and JSON form.
#pragma once

#include <cstdint>
#include <string>

#include "style/field_table.h"

namespace tavlen::style {

enum class CitationStyleId : std::uint8_t {
  apa, mla, chicago_notes, chicago_author_date, harvard, ieee, vancouver, ama, custom,
};

// No key required; every absent key reads as the default below.
struct CitationsConfig {
  bool enabled = false;
  CitationStyleId style = CitationStyleId::apa;
  std::string custom_csl_path;     // with "custom"; blank: no file chosen
  std::string bibliography_title;  // blank: the style's own title
  bool operator==(const CitationsConfig&) const = default;
};

const EnumTable& enum_table(const CitationStyleId*);
const RecordTable<CitationsConfig>& record_table(const CitationsConfig*);

}  // namespace tavlen::style
