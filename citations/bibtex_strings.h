// How much text a BibTeX file's @string abbreviations make once the reader expands them, counted
// before the reader builds any of it: one abbreviation of a few hundred kilobytes used by every
// entry of a small file makes gigabytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavlen::citations {

// A name the file does not define may be one of the reader's own (months, a few journal names),
// none longer than this.
inline constexpr std::uint64_t kPredefinedStringBytes = 128;

struct StringExpansion {
  std::uint64_t entries = 0;  // entries other than @string, @preamble and @comment
  // The bytes every use of an abbreviation makes, in entries, in @preamble and in other @string
  // definitions, added up (saturating, never wrapping).
  std::uint64_t made = 0;
};

// Counts the text as the BibTeX reader tokenises it (comments and text between entries passed
// over, quoted and braced values, numbers, names joined with "#"). Counting stops where the
// reader would refuse the text.
StringExpansion count_string_expansion(std::string_view text);

}  // namespace tavlen::citations
