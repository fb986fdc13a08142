// The package's one style sheet, "OEBPS/Styles/main.css": the baked e-book rules, the store
// target's block, the right-to-left rules, the list numbering of the digit style, the font faces
// cut to the embedded files, the rules that keep readers from faking a missing bold face, and the
// widths of picture ornaments taken from their files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "bookparts/rtl.h"
#include "compile/compile_records.h"
#include "epub/package_fonts.h"
#include "style/project_style.h"

namespace tavlen::epub {

// Width and height in pixels read from a picture file's header (the pixels are not decoded);
// none when the file cannot be read or is no picture.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<PixelSize> picture_pixel_size(const std::filesystem::path& file);

// The width rule of an ornament `size_em` tall whose picture is `pixels`; `selector` and `label`
// name the rule and its comment. Empty when a side is 0.
std::string ornament_width_rule(std::string_view label, std::string_view selector, PixelSize pixels, float size_em);

// The finished sheet. The direction's `active` says whether the book has right-to-left text, its
// digits number the lists; `project_folder` finds the ornament pictures (none: no width rules).
std::string package_style_sheet(const style::ProjectStyleConfig& style, compile::ExportTarget target,
                                const PackageFonts& fonts, const bookparts::rtl::Direction& direction,
                                const std::optional<std::filesystem::path>& project_folder);

}  // namespace tavlen::epub
