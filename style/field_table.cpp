// Field tables: the enumeration tables' message texts.
#include "style/field_table.h"

namespace tavlen::style {

// `expected` is built from the member `accepted`, not the moved-from parameter, so `accepted` must
// stay declared before `expected`.
EnumTable::EnumTable(std::vector<std::string_view> written_names, std::vector<EnumName> accepted_names)
    : written(std::move(written_names)), accepted(std::move(accepted_names)), expected(expected_names(accepted)) {}

namespace {
std::vector<EnumName> own_names(const std::vector<std::string_view>& written) {
  std::vector<EnumName> names;
  for (std::size_t k = 0; k < written.size(); ++k) names.push_back({written[k], k});
  return names;
}
}  // namespace

// The names are copied, not moved, because both arguments read them and their evaluation order is
// unspecified.
EnumTable::EnumTable(std::vector<std::string_view> written_names)
    : EnumTable(written_names, own_names(written_names)) {}

}  // namespace tavlen::style
