// Can the engine show this picture at all? The check every print picture passes before the markup
// names it: PNG, JPEG, WebP and GIF must decode whole, at most 16384 pixels a side (answers kept per
// path, length and modification time for the life of the process), anything else must look like SVG
// and be a drawing without a document type or entities.
#pragma once

#include <filesystem>

namespace tavlen::typeset {

// Never fails: any error of opening, reading or decoding answers false.
bool looks_like_decodable_image(const std::filesystem::path& file);

// The first 1,024 bytes, after byte-order marks and white space, start with "<" and hold "<svg"
// in any case.
bool looks_like_svg(const std::filesystem::path& file);

}  // namespace tavlen::typeset
