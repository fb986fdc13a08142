// Can the engine show this picture at all? The check every print picture passes before the markup
// names it: PNG, JPEG and WebP must decode whole (answers kept per path, length and modification
// time for the life of the process), GIF passes on its signature, anything else must look like SVG.
#pragma once

#include <filesystem>

namespace tavlen::typeset {

// Never fails: any error of opening, reading or decoding answers false.
bool looks_like_decodable_image(const std::filesystem::path& file);

// The first 1,024 bytes, after byte-order marks and white space, start with "<" and hold "<svg"
// in any case.
bool looks_like_svg(const std::filesystem::path& file);

}  // namespace tavlen::typeset
