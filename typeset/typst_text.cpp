// Typst text pieces: the escapes.
#include "typeset/typst_text.h"

namespace tavlen::typeset {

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

}  // namespace tavlen::typeset
