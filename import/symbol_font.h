// Word's Symbol and Wingdings fonts: their characters as the Unicode characters they draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavlen::import {

// A w:sym names a character of a symbol font by its code in that font, usually in the private-use
// block (U+F020–U+F0FF for codes 0x20–0xFF), which no book font draws. For the Symbol and the
// Wingdings font (the name in any case) this gives the Unicode character the font shows there; for
// any other font, or a code the font leaves empty, the code as it was given.
std::uint32_t symbol_font_char(std::string_view font, std::uint32_t code);

// Symbol or Wingdings.
bool is_symbol_font(std::string_view font);

// Text set in `font`: each character of the private-use block U+F020–U+F0FF as `symbol_font_char`
// gives it; every other character (and any byte that is not UTF-8) as it was. Letters and digits
// outside that block stay, as the text reads without the font.
std::string in_symbol_font(std::string_view text, std::string_view font);

}  // namespace tavlen::import
