// Text helpers: lossy UTF-8 decoding, white space, letter case, paths as text and the quoted debug
// form.
#include "common/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tavlen {

namespace {

// The scalar value of the valid UTF-8 sequence at `at` and its length; 0 length when there is
// none there.
std::pair<char32_t, size_t> scalar_at(std::string_view text, size_t at) {
  // Reads the byte without a check, so at must lie inside the text.
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return {c, 1};
  const size_t n = utf8_sequence_length(text, at);
  if (n == 0) return {0, 0};
  // The mask removes the length bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. Each further byte adds six bits, so C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
  char32_t value = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) value = (value << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return {value, n};
}

// ICU puts U+FFFD in place of malformed UTF-8, so the case functions below do not keep such bytes.
icu::UnicodeString unicode_of(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8_of(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

// The result is a view into the caller's bytes and lives only as long as they do.
std::string_view trim_start_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    auto [c, n] = scalar_at(text, begin);
    // A malformed byte counts as text and ends the trimming.
    if (n == 0 || !is_white_space(c)) break;
    begin += n;
  }
  return text.substr(begin);
}

std::string_view trim_end_white_space(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    // Back to the first byte of the last scalar value.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto [c, n] = scalar_at(text, start);
    // The scalar value must reach exactly to end. In a space followed by a stray 0x80, the step
    // back lands on the space, whose length 1 does not reach end 2; without this test the stray
    // byte would be cut off with the space.
    if (n == 0 || start + n != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) { return trim_end_white_space(trim_start_white_space(text)); }

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// Trimming one side is enough, since blank text leaves nothing. Empty text is blank; text with a
// malformed byte is not.
bool is_blank(std::string_view text) { return trim_start_white_space(text).empty(); }

// Changes only A to Z, whatever the C locale. The bytes of longer UTF-8 sequences lie outside that
// range and pass unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes no end for b and would read past a
  // shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string unicode_lower(std::string_view text) { return utf8_of(unicode_of(text).toLower(icu::Locale::getRoot())); }

// The root locale gives the same result on every machine. The text can grow: "ß" becomes "SS".
std::string unicode_upper(std::string_view text) { return utf8_of(unicode_of(text).toUpper(icu::Locale::getRoot())); }

namespace {

// The locale whose case rules a language tag names; the root's for "" or a tag ICU cannot read.
// Never ICU's default locale, which follows the machine.
icu::Locale case_locale(std::string_view language) {
  std::string tag(trim_white_space(language));
  // Language tags are joined with hyphens, so "tr_TR" is read as "tr-TR".
  std::replace(tag.begin(), tag.end(), '_', '-');
  if (tag.empty()) return icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  return U_FAILURE(status) || locale.isBogus() ? icu::Locale::getRoot() : locale;
}

}  // namespace

// The language matters for some letters: under "tr" an "i" becomes "İ", under the root locale "I".
std::string unicode_upper(std::string_view text, std::string_view language) {
  return utf8_of(unicode_of(text).toUpper(case_locale(language)));
}

std::string upper_initial(std::string_view text, std::string_view language) {
  const std::string_view rest = trim_start_white_space(text);
  // Empty or blank text has no initial and gives an empty string.
  if (rest.empty()) return "";
  const icu::UnicodeString first(unicode_of(rest).char32At(0));
  // toUpper changes the string it is called on, so it works on a copy of first.
  const icu::UnicodeString upper = icu::UnicodeString(first).toUpper(case_locale(language));
  // Upper case can be longer than one character; only its first is kept, so "ß" gives "S" and not
  // "SS".
  return utf8_of(icu::UnicodeString(upper.char32At(0)));
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out += bytes[i++];
      continue;
    }
    // bad receives the number of bytes to skip. Each malformed piece becomes one U+FFFD, so the
    // result can be longer than the input.
    size_t bad = 1;
    size_t n = utf8_sequence_length(bytes, i, &bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  while (i < bytes.size()) {
    // Stored text is mostly ASCII, and long (an entry's values, a chapter): eight bytes are passed
    // at once while none of them has its high bit set.
    std::uint64_t eight = 0;
    if (i + sizeof eight <= bytes.size()) {
      // memcpy reads the eight bytes at any alignment. The mask tests the high bit of each byte,
      // so byte order makes no difference.
      std::memcpy(&eight, bytes.data() + i, sizeof eight);
      if ((eight & kHighBits) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    // Reached when the eight bytes hold a non-ASCII one or fewer than eight remain. ASCII then
    // goes byte by byte, and each round tries the eight-byte step again.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string xml_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Other control characters are dropped, as XML 1.0 does not allow them even in escaped form.
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t bad = 1;
    const size_t len = utf8_sequence_length(text, i, &bad);
    if (len == 0) {
      // Malformed bytes are left out here, where utf8_lossy puts a replacement character.
      i += bad;
      continue;
    }
    // U+FFFE and U+FFFF are not XML characters.
    const bool non_character = len == 3 && c == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                               static_cast<unsigned char>(text[i + 2]) >= 0xBE;
    if (!non_character) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

// A file name on Linux can hold bytes that are not UTF-8. Once these are replaced, the text no
// longer names the file, so it is for showing and not for opening.
std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

size_t utf8_length(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    // Counts every byte except continuation bytes (10xxxxxx), so "é", C3 A9, counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string text_place(std::string_view text, std::ptrdiff_t offset) {
  // An offset below zero means the start, one past the end means the end.
  size_t end = offset < 0 ? 0 : std::min(static_cast<size_t>(offset), text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  // from must not be empty: an empty match would never move at forward. The search goes on in the
  // old text after each hit, so inserted text is not searched again: "a" to "aa" turns "aba" into
  // "aabaa".
  for (size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at);
  // text changes only here, so from and to may be views into it.
  text = std::move(out);
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  // As unsigned char, bytes of 0x80 and more do not fall under the control test below 0x20, and
  // UTF-8 passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u{%x}", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace tavlen
