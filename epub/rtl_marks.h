// Right-to-left in the e-book: the direction marks of a rendered block, the list numbering of the
// run's digit style, and the style sheet's mirrored rules and Arabic fallback font.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bookparts/rtl.h"

namespace tavlen::epub {

// Adds dir="rtl|ltr" and the class "se-rtl|se-ltr" to the first start tag of a rendered block
// (appended to a class it has, replacing a dir it has); none leaves the text unchanged.
std::string mark_xhtml(std::string_view xhtml, std::optional<bookparts::rtl::Dir> dir);
// The list-numbering rule of a digit style; empty for Western digits. No line break around it:
// callers place it.
std::string_view list_css(bookparts::rtl::DigitStyle digits);
// The right-to-left counterparts of the sheet's rules that have left or right declarations,
// under ".se-rtl " (see css_sheet.h for what counts and how it is swapped).
std::string mirrored_css(std::string_view sheet);
// The two faces of the Arabic-script fallback family "Amiri" (400 and 700) under "../fonts/".
std::string arabic_font_faces();
// The sheet with 'Amiri' put before the generic family of every font-family list.
std::string with_arabic_fallback(std::string_view sheet);

}  // namespace tavlen::epub
