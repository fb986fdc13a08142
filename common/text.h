// Text helpers shared by every subsystem: UTF-8 checking, decoding and encoding, white space and
// its trimming, letter case, paths as text, and the quoted debug form of a text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlen {

// Length (2 to 4) of the valid multi-byte UTF-8 sequence starting at byte `i`, or 0 when it is not
// valid; an ASCII byte there is the caller's to handle (0 too). Then `bad_length`, when given,
// receives the length of the ill-formed part to replace as one (the WHATWG decoder's maximal
// subpart, at least 1). Inline: the document reader and writer call it for every character
// beyond ASCII.
inline size_t utf8_sequence_length(std::string_view text, size_t i, size_t* bad_length = nullptr) {
  auto byte = [&](size_t k) -> unsigned {
    // Past the end reads as 0, which no sequence accepts.
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  unsigned c = byte(i);
  if (bad_length) *bad_length = 1;
  size_t need;
  unsigned low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    unsigned next = byte(i + k);
    if (next < (k == 1 ? low : 0x80u) || next > (k == 1 ? high : 0xBFu)) {
      if (bad_length) *bad_length = k;
      return 0;
    }
  }
  return need + 1;
}

// Appends the UTF-8 form of one Unicode scalar value.
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// White space is the Unicode White_Space set, everywhere: trimming, blank texts and the word
// counter's splitting agree on it.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The text without the white space at both ends, at its start or at its end; inner white space
// stays. Trimming stops at bytes that are not valid UTF-8, so any bytes may be given.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_start_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);
// The trimmed text as a string of its own.
std::string trimmed(std::string_view text);
// Empty, or white space only.
bool is_blank(std::string_view text);

// The text with the ASCII letters A to Z in lower (a to z in upper) case; every other byte
// unchanged. For names a format defines in ASCII: file extensions, keywords, language tags.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Whether the texts are the same once ASCII letters are compared without case ("words.DIC" ends
// in "dic"). Unlike std::tolower and the other <cctype> functions, which follow the process
// locale (a Turkish one keeps "I" from "i"), these are the same on every machine.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b);
// The ASCII classes of a byte; a byte outside ASCII is in none.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alnum(char c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
constexpr bool is_ascii_xdigit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text in lower or upper case by Unicode's full case mappings, the same in every locale
// ("straße" gives "STRASSE"). Bytes that are not valid UTF-8 read as U+FFFD.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);
// The same in upper case by the rules of the book's language (a language tag such as "tr" or
// "en-GB"; the rules every language shares for "" or a tag that names none): "i" gives "İ" in
// Turkish and Azerbaijani, "I" in English, whatever language the machine runs in.
std::string unicode_upper(std::string_view text, std::string_view language);
// The first character of the upper-case form, in `language`, of the text's first character after
// white space ("" for a blank text): the letter a glossary files a term under ("ß" gives "S").
std::string upper_initial(std::string_view text, std::string_view language);

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// The text with what XML 1.0 cannot carry left out: control characters other than tab, line feed
// and carriage return, U+FFFE, U+FFFF and broken UTF-8. Every writer's XML text goes through it.
std::string xml_characters(std::string_view text);

// A path as text for the interface, the settings and messages (lossy UTF-8).
std::string path_text(const std::filesystem::path& path);

// Number of Unicode scalar values in valid UTF-8 text.
size_t utf8_length(std::string_view text);

// Where byte `offset` of a text stands, for a reader's message: "line L, column C", both from 1,
// columns counting characters. An offset past the end is the end, one below 0 the start
// (an XML reader gives it as a signed number).
std::string text_place(std::string_view text, std::ptrdiff_t offset);

// The text in double quotes with backslash escapes: \" \\ \n \r \t and \0 by name, other control
// characters as \u{hex}, everything else as it is. The engine's messages print texts this way,
// and the backup and recovery log lines follow them.
std::string debug_quoted(std::string_view text);

// Replaces every occurrence of `from` (not empty), left to right, without rescanning what it put in.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace tavlen
