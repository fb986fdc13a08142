// Typst text pieces: escapes and colour texts.
#include "style/typst_text.h"

namespace tavlen::style {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The digits of a readable colour (3, 4, 6 or 8 hexadecimal digits after trimming and the
// leading "#"), or the empty text.
std::string_view hex_digits(std::string_view colour) {
  while (!colour.empty() && is_space(colour.front())) colour.remove_prefix(1);
  while (!colour.empty() && is_space(colour.back())) colour.remove_suffix(1);
  while (!colour.empty() && colour.front() == '#') colour.remove_prefix(1);
  auto n = colour.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return {};
  for (char c : colour) {
    if (!is_hex(c)) return {};
  }
  return colour;
}

}  // namespace

std::string typst_escape_content(std::string_view text) {
  static constexpr std::string_view kSyntax = "#[]*_$`<>@~/";
  static constexpr std::string_view kLineMarkers = "=-+";  // heading, list and enumeration at a line's start
  std::string out;
  out.reserve(text.size() + 8);
  bool line_start = true;     // only spaces since the start or the last line feed
  bool leading_digits = false;  // a run of digits opened the line ("1." would number it)
  for (char c : text) {
    bool escape = c == '\\' || kSyntax.find(c) != std::string_view::npos;
    if (line_start && kLineMarkers.find(c) != std::string_view::npos) escape = true;
    if (leading_digits && c == '.') escape = true;
    leading_digits = (line_start || leading_digits) && c >= '0' && c <= '9';
    line_start = c == '\n' || (line_start && (c == ' ' || c == '\t'));
    if (escape) out += '\\';
    out += c;
  }
  return out;
}

std::string typst_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string typst_colour(std::string_view colour, std::string_view fallback) {
  auto digits = hex_digits(colour);
  return std::string(digits.empty() ? fallback : digits);
}

std::string typst_tint(std::string_view colour, std::string_view fallback) {
  auto digits = hex_digits(colour);
  if (digits.empty()) digits = hex_digits(fallback);
  std::string rgb;
  if (digits.size() <= 4) {
    for (std::size_t k = 0; k < 3 && k < digits.size(); ++k) rgb += {digits[k], digits[k]};
  } else {
    rgb = digits.substr(0, 6);
  }
  return rgb + "0f";
}

}  // namespace tavlen::style
