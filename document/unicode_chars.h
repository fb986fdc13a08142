// Unicode character classes and UTF-8 stepping shared by the document's passes and renderings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::document {

// The Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The character starting at byte `i` of valid UTF-8 text; `i` moves past it.
char32_t next_char(std::string_view text, size_t& i);
// The last character of the text, none when it is empty.
std::optional<char32_t> last_char(std::string_view text);
// The character that ends at byte `end` (exclusive) and where it starts.
char32_t char_before(std::string_view text, size_t end, size_t* start);
std::u32string to_u32(std::string_view text);

// White space (the Unicode White_Space set) trimmed from both ends, the start or the end.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_start_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);
bool ends_with_white_space(std::string_view text);

// The Unicode Alphabetic property, and the numeric categories (Nd, Nl, No).
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);
// Full Unicode lower-case mapping of a whole word.
std::string to_lower(std::u32string_view word);

}  // namespace tavlen::document
