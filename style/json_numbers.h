// Number texts of the style's JSON form: 32-bit floats as written, and 64-bit floats as a reading
// error describes them.
#pragma once

#include <cstdint>
#include <string>

namespace tavlen::style {

// A 32-bit float as the text writers write it: the shortest decimal that reads back as the same
// float, plain when the leading digit's exponent lies in -6..12 ("11.0", "0.0000015",
// "123456790.0"), else with a signed exponent ("1e+13", "1.5e-7"); "-0.0"; null when not finite.
std::string format_f32(float value);

// A 64-bit float as a reading error names what it found: its shortest digits, ".0" when whole,
// plain from 1e-5 up to 1e16 and with an exponent outside ("20.0", "1e39", "1.5e-7").
std::string describe_f64(double value);

// A number as the JSON text held it: a whole number keeps its integer kind, anything written with
// a point or an exponent (or too large for 64 bits) is a float.
struct JsonNumber {
  enum class Kind { unsigned_int, signed_int, floating } kind = Kind::unsigned_int;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;
};

}  // namespace tavlen::style
