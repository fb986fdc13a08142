// Numbers as text from std::to_chars, which knows no locale.
#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tavlen {

namespace {

// The shortest round-trip digits of a finite value and the decimal exponent of the first digit.
struct Digits {
  bool negative = false;
  std::string digits;  // no point, no leading zeros (a zero is "0")
  int exponent = 0;
};

template <class F>
Digits shortest_digits(F value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  Digits d;
  std::size_t at = 0;
  if (text[at] == '-') {
    d.negative = true;
    ++at;
  }
  auto e = text.find('e');
  for (std::size_t k = at; k < e; ++k) {
    if (text[k] != '.') d.digits += text[k];
  }
  d.exponent = std::atoi(text.c_str() + e + 1);
  return d;
}

// Plain decimal of digits whose first digit has the given exponent, at least one fraction digit.
std::string plain(const std::string& digits, int exponent) {
  std::string out;
  if (exponent < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out = digits + std::string(whole - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return out;
}

std::string mantissa(const std::string& digits) {
  return digits.size() == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
}

}  // namespace

std::string format_f32(float value) {
  if (!std::isfinite(value)) return "null";
  auto d = shortest_digits(value);
  std::string sign = d.negative ? "-" : "";
  if (d.exponent >= -6 && d.exponent <= 12) return sign + plain(d.digits, d.exponent);
  return sign + mantissa(d.digits) + "e" + (d.exponent < 0 ? "-" : "+") + std::to_string(std::abs(d.exponent));
}

std::string format_f64(double value) {
  if (!std::isfinite(value)) return "null";
  auto d = shortest_digits(value);
  std::string sign = d.negative ? "-" : "";
  if (d.exponent >= -6 && d.exponent <= 12) return sign + plain(d.digits, d.exponent);
  return sign + mantissa(d.digits) + "e" + (d.exponent < 0 ? "-" : "+") + std::to_string(std::abs(d.exponent));
}

std::string plain_f32(float value) {
  if (!std::isfinite(value)) return "0";
  auto d = shortest_digits(value);
  auto text = plain(d.digits, d.exponent);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return (d.negative ? "-" : "") + text;
}

std::string fixed_f64(double value, int decimals) {
  if (!std::isfinite(value)) value = 0.0;
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  // The largest double has 309 digits before the point.
  char buffer[352];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

// A float's exact binary value is also a double's, so the double's digits are the float's.
std::string fixed_f32(float value, int decimals) { return fixed_f64(static_cast<double>(value), decimals); }

std::string describe_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  auto d = shortest_digits(value);
  std::string sign = d.negative ? "-" : "";
  if (d.exponent >= -5 && d.exponent <= 15) return sign + plain(d.digits, d.exponent);
  return sign + mantissa(d.digits) + "e" + std::to_string(d.exponent);
}

}  // namespace tavlen
