// The paper a new book is set on when the author has chosen none: US letter where the region's
// paper is letter, A4 everywhere else.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace tavlen::bookparts {

// On the wire "letter" or "a4".
enum class PaperSize { letter, a4 };

NLOHMANN_JSON_SERIALIZE_ENUM(PaperSize, {{PaperSize::letter, "letter"}, {PaperSize::a4, "a4"}})

// The paper of a locale ("en_US", "de_DE") from ICU's locale data: letter when that is the
// 279 mm high US letter, A4 otherwise, for an empty locale and when ICU does not know it.
PaperSize paper_size_for_locale(std::string_view locale);

}  // namespace tavlen::bookparts
