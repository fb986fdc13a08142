// Numbers kept as text in the project settings: the one strict reading of a signed 64-bit
// decimal that the goal, target and backup-mark settings share.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace stats {

// An optional single "+" or "-", then one or more ASCII digits and nothing else, within the
// 64-bit range; none for anything else (white space, a decimal point, an exponent, "").
std::optional<std::int64_t> parse_setting_integer(std::string_view text);

}  // namespace stats
