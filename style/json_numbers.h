// Numbers of the style as its JSON text held them; the texts written for numbers are those of
// common/number_text.h.
#pragma once

#include <cstdint>
#include <string>

#include "common/number_text.h"

namespace tavlen::style {

// A number as the JSON text held it: a whole number keeps its integer kind, anything written with
// a point or an exponent (or too large for 64 bits) is a float.
struct JsonNumber {
  enum class Kind { unsigned_int, signed_int, floating } kind = Kind::unsigned_int;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

}  // namespace tavlen::style
