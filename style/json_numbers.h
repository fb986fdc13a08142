// Numbers of the style: as its JSON text held them, and the number texts (common/number_text.h)
// that its JSON form, reading errors and the generated Typst and CSS write.
#pragma once

#include <cstdint>
#include <string>

#include "common/number_text.h"

namespace tavlen::style {

// The style's JSON form and the writers that insert its numbers name the number texts from here.
using tavlen::describe_f64;
using tavlen::fixed_f32;
using tavlen::format_f32;
using tavlen::plain_f32;

// A number as the JSON text held it: a whole number keeps its integer kind, anything written with
// a point or an exponent (or too large for 64 bits) is a float.
struct JsonNumber {
  enum class Kind { unsigned_int, signed_int, floating } kind = Kind::unsigned_int;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

}  // namespace tavlen::style
