// Unicode character classes and UTF-8 stepping shared by the document's passes and renderings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::document {

// The character starting at byte `i` of valid UTF-8 text; `i` moves past it.
char32_t next_char(std::string_view text, size_t& i);
// The last character of the text, none when it is empty.
std::optional<char32_t> last_char(std::string_view text);
// The character that ends at byte `end` (exclusive) and where it starts.
char32_t char_before(std::string_view text, size_t end, size_t* start);
std::u32string to_u32(std::string_view text);

// Whether the last character is white space (common/text.h's idea of it).
bool ends_with_white_space(std::string_view text);

// The Unicode Alphabetic property, and the numeric categories (Nd, Nl, No).
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);
// Full Unicode lower-case mapping of a whole word.
std::string to_lower(std::u32string_view word);

}  // namespace tavlen::document
