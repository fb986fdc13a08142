// Typst text pieces: the escapes and the colours.
#include "typeset/typst_text.h"

#include <algorithm>

#include "common/text.h"
#include "document/contents_headings.h"
#include "style/colour_helpers.h"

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

namespace {

// The digits of a colour that Typst's rgb() reads (3, 4, 6 or 8 hexadecimal digits after
// trimming and the leading "#"), or the empty text.
std::string_view typst_hex_digits(std::string_view colour) {
  const auto digits = style::hex_digits_of(colour);
  const auto n = digits.size();
  return n == 3 || n == 4 || n == 6 || n == 8 ? digits : std::string_view{};
}

}  // namespace

std::string typst_colour(std::string_view colour, std::string_view fallback) {
  auto digits = typst_hex_digits(colour);
  return std::string(digits.empty() ? fallback : digits);
}

std::string typst_tint(std::string_view colour, std::string_view fallback) {
  auto digits = typst_hex_digits(colour);
  if (digits.empty()) digits = typst_hex_digits(fallback);
  // An alpha already given is dropped, not doubled: "#abcd" tints as "aabbcc0f".
  if (digits.size() == 3 || digits.size() == 4) {
    return std::string{digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]} + "0f";
  }
  return std::string(digits.substr(0, 6)) + "0f";
}

std::optional<TypstLanguage> typst_language(std::string_view tag) {
  auto split = document::split_locale(tag);
  if (!split) return std::nullopt;
  TypstLanguage language{std::move(split->first), std::nullopt};
  auto next = [&tag](std::size_t& at) -> std::optional<std::string_view> {
    if (at >= tag.size()) return std::nullopt;
    std::size_t end = std::min(tag.find_first_of("-_", at), tag.size());
    std::string_view subtag = tag.substr(at, end - at);
    at = end + 1;
    return subtag;
  };
  auto letters = [](std::string_view subtag, std::size_t size) {
    return subtag.size() == size && std::all_of(subtag.begin(), subtag.end(), [](char c) {
             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
  };
  std::size_t at = std::min(tag.find_first_of("-_"), tag.size()) + 1;
  auto subtag = next(at);
  if (subtag && letters(*subtag, 4)) subtag = next(at);
  if (subtag && letters(*subtag, 2)) {
    std::string region(*subtag);
    for (char& c : region) c = tavlen::ascii_upper(c);
    language.region = std::move(region);
  }
  return language;
}

}  // namespace tavlen::typeset
