// Word's Symbol font: its characters as the Unicode characters they draw.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavlen::import {

// A w:sym names a character of a symbol font by its code in that font, usually in the private-use
// block (U+F020–U+F0FF for codes 0x20–0xFF), which no book font draws. For the Symbol font this gives
// the Unicode character the font shows there; for any other font, or a code the font leaves empty,
// the code as it was given.
std::uint32_t symbol_font_char(std::string_view font, std::uint32_t code);

}  // namespace tavlen::import
