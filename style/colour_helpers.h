// Colour texts of a style turned into what an output needs, and the copy of a style that is baked
// for print (black and white unless the book prints in colour; a page-background picture's text
// colour carried into the text colours).
//
// Colours are stored as free texts, normally "#rrggbb"; these helpers read optional surrounding
// white space, any number of leading "#" and three or six hexadecimal digits, "#abc" standing for
// "#aabbcc". None of them fails: an unreadable colour gives each helper's own fallback.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "style/project_style.h"

namespace tavlen::style {

// "#RRGGBB" in upper case; "#FFFFFF" for anything that is not three or six hexadecimal digits.
std::string hex_or_white(std::string_view text);

// "rgba(r,g,b,a)" with the opacity to two decimals. Fewer than six digits after widening give the
// accent brown rgba(120,60,0,a); a pair that is not hexadecimal takes that brown's component.
std::string hex_to_rgba(std::string_view text, float opacity);

// The hexadecimal digits of a stored colour: trimmed, every leading "#" removed; the empty text
// when anything but hexadecimal digits remains.
std::string_view hex_digits_of(std::string_view colour);

// The luminance grey "#gggggg" (lower case) of a colour, or the text unchanged when it is not a
// colour this helper reads ("transparent" stays "transparent").
std::string to_grey(std::string_view text);

// The style to bake for print, or none when the given style is to be used as it is. Without
// colour printing the palette turns black on white and the element and bubble colours grey; a
// page-background picture with a text colour then sets the text, heading, accent and drop-cap
// colours to it (in colour and in black and white alike). The given style is never changed.
std::optional<ProjectStyleConfig> for_print(const ProjectStyleConfig& style);

}  // namespace tavlen::style
