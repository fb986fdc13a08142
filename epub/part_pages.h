// Part divider pages: the part title alone, placed at the top, centre or bottom of the page, or
// over (or instead of) the part's picture. Kindle gets CSS backgrounds and faded picture copies,
// the other targets an SVG that scales the picture to the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compile/compile_records.h"
#include "compile/section.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// The part title heading: in `colour` when given, and sized by the title scale (held to 0.5..3)
// of the heading size when the scale is not 1.
std::string part_h1(std::string_view title, const std::optional<std::string>& colour, float title_scale,
                    float header_font_size);

// Where the part title sits: the positioning declarations and the top padding in em.
struct PartTitlePlace {
  std::string declarations;
  int padding_em = 0;
};
PartTitlePlace part_title_place(const style::ProjectStyleConfig& style);

// The picture file a part page names: the picture itself, or on Kindle below full opacity its
// faded copy. Empty without a picture.
std::string part_art_file(EpubRun& run, const std::optional<std::string>& picture, std::uint8_t opacity, compile::ExportTarget target);

// The two bodies of a part page without a picture: below a chapter sink, or positioned.
std::string part_title_body_html(std::string_view title, const style::ProjectStyleConfig& style);
std::string part_title_positioned_html(std::string_view title, const style::ProjectStyleConfig& style);

// The whole file of a "part" section.
std::string render_part_page(EpubRun& run, const compile::Section& section, const style::ProjectStyleConfig& style,
                             compile::ExportTarget target);

}  // namespace tavlen::epub
