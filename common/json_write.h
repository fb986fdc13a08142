// Compact JSON text of a value with the numbers in the text writers' form (common/number_text.h):
// shortest digits, plain when the leading digit's exponent lies in -6..12 ("123456790.0",
// "0.0000015"), else with a signed exponent ("1e+13", "1.5e-7"). Strings are escaped as the
// JSON library escapes them (invalid UTF-8 replaced), keys keep their order.
#pragma once

#include <string>

#include "common/json.h"

namespace tavlen {

enum class JsonFloats {
  doubles,  // each number from its own shortest digits, as a double reads back
  floats,   // a number that is exactly a 32-bit float from that float's shortest digits
};

std::string write_json_text(const Json& value, JsonFloats floats = JsonFloats::doubles);

}  // namespace tavlen
