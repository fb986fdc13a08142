// What the upload needs to know of a font file, read with FreeType: its family name, weight and
// slant, and the axes of a variable font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/chosen_file.h"
#include "common/result.h"

namespace tavlen::fonts {

// One axis of a variable font's `fvar` table.
struct FontAxis {
  std::uint32_t tag = 0;  // "wght" as FT_MAKE_TAG gives it
  double min = 0, def = 0, max = 0;
};

struct FontFaceInfo {
  std::string family;   // the typographic family name (name 16), else the family name (name 1)
  int weight = 400;     // OS/2 usWeightClass
  bool italic = false;  // the italic style bit
  std::vector<FontAxis> axes;  // empty for a static font
  bool cff2 = false;           // CFF2 outlines
  bool variable() const { return !axes.empty(); }
};

constexpr std::uint32_t axis_tag(const char (&tag)[5]) {
  return (std::uint32_t(std::uint8_t(tag[0])) << 24) | (std::uint32_t(std::uint8_t(tag[1])) << 16) |
         (std::uint32_t(std::uint8_t(tag[2])) << 8) | std::uint32_t(std::uint8_t(tag[3]));
}

// The first face of the font bytes; `label` names the file in the error sentence
// ("{label} is not a font file FreeType can read.").
Result<FontFaceInfo> read_font_face_info(std::string_view bytes, std::string_view label);
// A font file chosen from outside is read only when it is a regular file of at most this size: the
// largest families with many scripts stay well below it.
inline constexpr FileLimit kFontFileLimit{"a font file", 64ull * 1024 * 1024};

// Whether a family name may enter the custom-font store: style sheets and e-book files name the
// family, so it holds none of the characters that could end a quoted name or a rule there
// (quotes, a backslash, braces, ";", "<", ">", "@", control characters).
bool is_safe_family_name(std::string_view family);

// The refusal of a font whose family name is not safe; `label` names the file or the preset.
std::string unsafe_family_sentence(std::string_view label, std::string_view family);

// The same for a font file chosen from outside, read within `kFontFileLimit`.
Result<FontFaceInfo> read_font_face_info(const std::filesystem::path& file);

}  // namespace tavlen::fonts
