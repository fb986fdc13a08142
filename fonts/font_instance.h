// Static instances of a variable font: every axis pinned with HarfBuzz's subsetter, every glyph
// kept, then the instance's names, weight and style bits set to the variant it stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "fonts/font_cache.h"
#include "fonts/font_face_info.h"

namespace tavlen::fonts {

// Where each axis is pinned for a variant: wght at 400 or 700, ital at 1 and slnt at its most
// slanted end for the italic ones (each clamped to its axis), every other axis at its default.
std::vector<std::pair<std::uint32_t, double>> instance_location(const std::vector<FontAxis>& axes,
                                                                Variant variant);

// The static instance of `bytes` at `variant`'s location named as `family`'s `variant`, or an
// error sentence naming `label`.
Result<std::string> make_static_instance(std::string_view bytes, std::string_view label,
                                         const std::vector<FontAxis>& axes, std::string_view family,
                                         Variant variant);

// The subfamily name of a variant: "Regular", "Italic", "Bold", "Bold Italic".
std::string_view subfamily_name(Variant variant);

}  // namespace tavlen::fonts
