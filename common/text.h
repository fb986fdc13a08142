// Text helpers shared by every subsystem: UTF-8 checking, decoding and encoding, paths as text,
// and the quoted debug form of a text.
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

// The text with the ASCII letters A to Z in lower case; every other byte unchanged.
std::string ascii_lower(std::string_view text);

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

// The text in double quotes with backslash escapes: \" \\ \n \r \t and \0 by name, other control
// characters as \u{hex}, everything else as it is. The engine's messages print texts this way,
// and the backup and recovery log lines follow them.
std::string debug_quoted(std::string_view text);

// Replaces every occurrence of `from` (not empty), left to right, without rescanning what it put in.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace tavlen
