#include "typeset/missing_glyphs.h"

#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fonts/fallback_fonts.h"

namespace tavlen::typeset {

namespace {

// The most characters a note lists; a section full of an unknown script is named by a dozen.
constexpr std::size_t kListed = 12;

bool hex4(std::string_view text, char32_t& value) {
  if (text.size() < 4) return false;
  value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const char d = text[k];
    const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = (value << 4) | static_cast<char32_t>(digit);
  }
  return true;
}

// The characters beyond ASCII of a text, in the order they first appear. The section's body is
// read as its stored text: the characters of the document's markup are ASCII, and a picture's
// file name, the one other text in it, only costs a font that is not used.
void add_characters(std::string_view text, std::vector<char32_t>& order, std::set<char32_t>& seen) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\' && i + 5 < text.size() && text[i + 1] == 'u') {
      // A JSON writer may have escaped the character.
      char32_t c = 0;
      if (hex4(text.substr(i + 2), c) && c >= 0x80) {
        i += 6;
        char32_t low = 0;
        if (c >= 0xD800 && c <= 0xDBFF && i + 5 < text.size() && text[i] == '\\' && text[i + 1] == 'u' &&
            hex4(text.substr(i + 2), low) && low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        if (seen.insert(c).second) order.push_back(c);
        continue;
      }
    }
    if (byte < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = tavlen::utf8_sequence_length(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    char32_t c = byte & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    if (seen.insert(c).second) order.push_back(c);
  }
}

std::string code_of(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

std::string missing_note(const compile::Section& section, const std::vector<char32_t>& characters) {
  std::string list;
  for (std::size_t i = 0; i < characters.size() && i < kListed; ++i) {
    if (!list.empty()) list += ", ";
    tavlen::append_utf8(list, characters[i]);
    list += " (" + code_of(characters[i]) + ")";
  }
  if (characters.size() > kListed) list += " and " + std::to_string(characters.size() - kListed) + " more";
  const std::string where = section.title.empty() ? std::string("A section") : "\u201c" + section.title + "\u201d";
  return where + " has characters that no installed font has, and they print as empty boxes: " + list +
         ". Add a font that has them, or write them another way.";
}

}  // namespace

BookGlyphs glyphs_for_book(std::span<const compile::Section> sections,
                           const std::vector<std::filesystem::path>& book_fonts) {
  std::vector<std::vector<char32_t>> per_section(sections.size());
  std::set<char32_t> all;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::set<char32_t> seen;
    add_characters(sections[i].title, per_section[i], seen);
    add_characters(sections[i].content, per_section[i], seen);
    all.insert(seen.begin(), seen.end());
  }
  BookGlyphs out;
  if (all.empty()) return out;
  fonts::FallbackFonts fallback = fonts::fallback_fonts_for(all, book_fonts);
  out.fallback_files = std::move(fallback.files);
  if (fallback.missing.empty()) return out;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::vector<char32_t> missing;
    for (char32_t c : per_section[i]) {
      if (fallback.missing.count(c)) missing.push_back(c);
    }
    if (!missing.empty()) out.warnings.push_back({"font", missing_note(sections[i], missing), sections[i].id});
  }
  return out;
}

}  // namespace tavlen::typeset
