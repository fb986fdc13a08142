// Documents that are one picture filling the screen: the full-bleed page (a title page or a part
// divider shown as its picture) and the full-page picture section, a single page or a two-page
// spread. The picture is scaled to the page box of the book's trim inside an SVG wrapper.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compile/section.h"
#include "style/print_specs.h"
#include "style/project_style.h"
#include "epub/build_state.h"

namespace tavlen::epub {

// The package name of a section's title picture: the last component of its stored name. None when
// the section has no picture, when the name is not valid UTF-8, or when the package does not carry
// it; the last two are warned of, and the page is then written as the variant without a picture.
std::optional<std::string> section_picture_file(EpubRun& run, const compile::Section& section);

// The picture a Kindle page shows at `opacity`: below 100 percent the copy with the opacity baked
// in, which the package makes beside the picture (under the name it gave the copy), else the
// picture itself.
std::string kindle_faded_copy(EpubRun& run, const std::string& file, std::uint8_t opacity);

// " opacity=\"0.40\"" for an opacity below 100 percent, else empty.
std::string svg_opacity_attr(std::uint8_t opacity);

// A whole document holding the picture `file` scaled into the page box; without a file, an empty
// section of the given epub:type and class. The epub:type "titlepage" is written as "cover".
std::string render_full_bleed_image_page_with(EpubRun& run, const compile::Section& section, style::PageSize page_size,
                                              std::string_view epub_type, std::string_view cls,
                                              const std::optional<std::string>& file, std::uint8_t opacity);

// The file of a "full_page_image" section: its picture across one page, or two for a spread; the
// empty text when the section has no picture (the package then gives it no file).
std::string render_full_page_picture(EpubRun& run, const compile::Section& section, const style::ProjectStyleConfig& style);

}  // namespace tavlen::epub
