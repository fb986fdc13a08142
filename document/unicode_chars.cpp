// Unicode character classes and UTF-8 stepping; the character properties come from ICU.
#include "document/unicode_chars.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "common/text.h"

namespace tavlen::document {

// Decodes UTF-8 one character at a time, forwards or backwards, and classifies or lower-cases the
// characters. The other decoders rest on next_char: char_before steps back to a lead byte and
// calls it, and to_u32 repeats it to the end. It needs i below the text's size and does not
// validate, so input should be valid UTF-8. The class tests answer ASCII by range and ask ICU
// about the rest.
char32_t next_char(std::string_view text, size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  // The mask keeps the lead byte's payload: for 0xC3 0xA9 extra is 1, 0xC3 & 0x1F is 3, and (3 <<
  // 6) | 0x29 gives U+00E9.
  char32_t cp = c & (0x3F >> extra);
  ++i;
  for (int k = 0; k < extra && i < text.size(); ++k, ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return cp;
}

char32_t char_before(std::string_view text, size_t end, size_t* start) {
  // Needs end to be at least 1, since 0 would wrap around; last_char checks for empty text first.
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  if (start) *start = i;
  size_t j = i;
  return next_char(text, j);
}

std::optional<char32_t> last_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return char_before(text, text.size(), nullptr);
}

std::u32string to_u32(std::string_view text) {
  std::u32string out;
  // A character takes at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) out += next_char(text, i);
  return out;
}

bool ends_with_white_space(std::string_view text) {
  auto last = last_char(text);
  return last && is_white_space(*last);
}

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string to_lower(std::u32string_view word) {
  std::string out;
  bool ascii = true;
  for (char32_t c : word) ascii = ascii && c < 0x80;
  if (ascii) {
    for (char32_t c : word) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
  }
  std::vector<UChar> source;
  for (char32_t c : word) {
    UChar units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(c));
    source.insert(source.end(), units, units + n);
  }
  // Lower case can be longer than its source: U+0130 becomes two units. ICU does not grow the
  // buffer but reports an error.
  std::vector<UChar> lowered(source.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), source.data(),
                                static_cast<int32_t>(source.size()), "", &status);
  // The caller then gets an empty string, not the word unchanged.
  if (U_FAILURE(status)) return out;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(lowered.data(), i, length, c);
    tavlen::append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace tavlen::document
