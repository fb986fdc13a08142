// The field tables of the citation settings.
#include "style/citations_config.h"

namespace tavlen::style {

const EnumTable& enum_table(const CitationStyleId*) {
  // Same order as the enumerators of CitationStyleId, with "custom" last in both; a style inserted
  // in one list must go to the same place in the other.
  static const EnumTable table({"apa", "mla", "chicago_notes", "chicago_author_date", "harvard", "ieee",
                                "vancouver", "ama", "custom"});
  return table;
}

const RecordTable<CitationsConfig>& record_table(const CitationsConfig*) {
  using C = CitationsConfig;
  // The style goes through the enum table above, while the path and title are plain texts; no rule
  // here links custom_csl_path to the "custom" style.
  static const auto table = make_record_table<C>(
      "CitationsConfig",
      field("enabled", &C::enabled),
      field("style", &C::style),
      field("custom_csl_path", &C::custom_csl_path),
      field("bibliography_title", &C::bibliography_title));
  return table;
}

}  // namespace tavlen::style
