// Fonts for the scripts the book's own fonts lack: the Noto families the set-up installs from
// Debian (fonts-noto-core, fonts-noto-cjk). The engine is given only the families that draw a
// character of the book that no book font has, after the book's fonts, so a book in Latin letters
// loads none of them and the book's fonts keep every character they have.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

namespace tavlen::fonts {

// The folders the fallback families are read from, in the order of preference.
std::vector<std::filesystem::path> fallback_font_dirs();

struct FallbackFonts {
  // Every file of each family chosen (all its weights and styles), to follow the book's fonts.
  std::vector<std::filesystem::path> files;
  // The characters that neither the book's fonts nor any fallback family has.
  std::set<char32_t> missing;
};

// The fallback families for the characters of `needed` that none of `book_fonts` has: for each,
// the first family in `dirs` that has it, serif families before the others (books are mostly set
// in a serif). A folder that is missing gives no family.
FallbackFonts fallback_fonts_for(const std::set<char32_t>& needed,
                                 const std::vector<std::filesystem::path>& book_fonts,
                                 const std::vector<std::filesystem::path>& dirs = fallback_font_dirs());

// Whether some face of the font file (or of a font file inside the folder) maps `c` to a glyph.
// Each file's character map is read once and kept for the process; a file that cannot be read
// has none.
bool font_has_character(const std::filesystem::path& font, char32_t c);

// Whether a character needs no glyph of its own to print: controls, spaces (the engine sets them
// as space) and the invisible format characters (joiners, marks of direction, variation
// selectors, the soft hyphen).
bool needs_no_glyph(char32_t c);

}  // namespace tavlen::fonts
