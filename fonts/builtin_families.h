// The built-in font families as the fonts folder holds them: the style model's 29 body families in
// their declaration order, and the face that stands for the generic "sans" font in print.
#pragma once

#include <span>
#include <string_view>

namespace tavlen::fonts {

struct BuiltinFamily {
  std::string_view stem;        // file stem and font id, "ebgaramond"
  std::string_view typst_name;  // family name in the font files and in Typst, "EB Garamond"
  std::string_view css_stack;   // CSS font-family list, "'EB Garamond', serif"
};

// The 29 body families, in the order the interface lists them.
std::span<const BuiltinFamily> body_families();

// The print face of the generic "sans" font: its files sit beside the body families' files.
inline constexpr BuiltinFamily kSansFamily{"arimo", "Arimo", "'Arimo', sans-serif"};

// The body family with this stem, or nothing.
const BuiltinFamily* find_body_family(std::string_view stem);

}  // namespace tavlen::fonts
