/*
 * Builds the markup of a section that is a single picture. The picture is looked up first, so a
 * section without a usable one adds not even a page break. The page side then follows from the
 * section's settings and the reading direction, and one of three page forms is written: two
 * clipped halves, one picture drawn over the bleed, or one fitted inside the margins. Each form
 * puts the chapter mark before the picture and the section end marks after it.
 */
#include "typeset/full_page_pictures.h"

#include "bookparts/rtl.h"
#include "bookparts/special_page.h"
#include "style/json_numbers.h"
#include "style/print_specs.h"
#include "typeset/engine_world.h"
#include "typeset/markup_state.h"
#include "typeset/section_pictures.h"
#include "typeset/typst_direction.h"
#include "typeset/typst_preamble.h"

namespace tavlen::typeset {

namespace {

constexpr const char* kPageCall = "#page(margin: 0in, header: none, footer: none, background: none)";

std::string in4(float value) { return tavlen::fixed_f32(value, 4) + "in"; }

}  // namespace

std::string full_page_picture(TypstRun& run, const compile::Section& section, const style::ProjectStyleConfig& style,
                              const std::optional<std::string>& pictures_folder) {
  auto found = resolve_page_picture(run, section.title_image_path, pictures_folder);
  if (!found) return {};
  using bookparts::FullPageImage;
  FullPageImage layout = FullPageImage::from_content(section.content);
  const auto& specs = style.print_specs;
  const bool spread = layout.span == FullPageImage::Span::spread;
  // In a right-to-left book the left-hand pages are the odd ones.
  const bool rtl = typst_direction(run.direction).rtl_book;
  const char* left_side = rtl ? "odd" : "even";
  const char* right_side = rtl ? "even" : "odd";

  std::string out = "\n// \u2500\u2500 Full page image ";
  for (int i = 0; i < 53; ++i) out += "\u2500";
  out += "\n";
  if (!run.markup.section_preview) {
    // An opening is an even page and the odd page after it, whichever side each stands on.
    const char* to = spread                                         ? "even"
                     : layout.begin_on == FullPageImage::BeginOn::left ? left_side
                     : layout.begin_on == FullPageImage::BeginOn::next ? nullptr
                                                                       : right_side;
    // A null side writes no break, as the page call below starts a new page by itself.
    if (to) out += "#pagebreak(weak: true, to: \"" + std::string(to) + "\")\n";
  }

  const std::string picture = typst_escape_path(*found);
  const std::string chapter_mark(kChapterStartMark), end_marks(kSectionEndMarks);
  style::PageTrim trim = style::page_trim(specs.page_size);
  // Bleed counts once across, for one side edge, and twice down, for top and bottom: a 6 by 9 inch
  // trim with 0.125 bleed gives 6.125 by 9.25.
  const float width = trim.width_in + specs.bleed_size_in;
  const float height = trim.height_in + 2 * specs.bleed_size_in;
  if (spread && specs.has_bleed) {
    // Each page shows its half of a picture twice the page's width.
    auto half = [&](bool right_half) {
      // The box clips a picture two pages wide. At a width of 6.125 the picture is 12.25 wide, and
      // the right half is shifted left by 6.125.
      return "#box(width: " + in4(width) + ", height: " + in4(height) + ", clip: true, place(top + left, " +
             (right_half ? "dx: -" + in4(width) + ", " : std::string()) + "image(\"" + picture +
             "\", width: " + in4(2 * width) + ", height: " + in4(height) + ", fit: \"cover\")))";
    };
    return out + kPageCall + "[" + chapter_mark + half(rtl) + "]\n             " + kPageCall + "[" + half(!rtl) + " " +
           end_marks + "]\n";
  }
  if (!spread && specs.has_bleed && layout.bleed) {
    return out + kPageCall + "[" + chapter_mark + "#image(\"" + picture + "\", width: " + in4(width) +
           ", height: " + in4(height) + ", fit: \"cover\") " + end_marks + "]\n";
  }
  // No margin is passed here, so the page keeps the margins in force and the 100% sizes are
  // measured inside them.
  return out + "#page(header: none, footer: none)[" + chapter_mark + "#align(center + horizon, image(\"" + picture +
         "\", width: 100%, height: 100%, fit: \"contain\")) " + end_marks + "]\n";
}

}  // namespace tavlen::typeset
