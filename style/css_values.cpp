// The inserted texts of the baked style sheet: rounded whole numbers, escapes for quoted names,
// and the plain-value check.
#include "style/css_values.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tavlen::style {

long rounded_non_negative(float value) {
  if (!std::isfinite(value) || value <= 0.0f) return 0;
  if (value >= static_cast<float>(std::numeric_limits<long>::max() / 2))
    return std::numeric_limits<long>::max() / 2;
  return std::lround(value);
}

std::string css_string_body(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F || ch == '\'' || ch == '\\' || ch == '<' || ch == '>') {
      // A hexadecimal escape ends at the blank after it, which the reader consumes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%X ", byte);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string css_quoted(std::string_view name) { return "'" + css_string_body(name) + "'"; }

bool is_plain_css_value(std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) return false;
    switch (ch) {
      case ';': case '{': case '}': case '<': case '>': case '@': case '\\': case '\'': case '"':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace tavlen::style
