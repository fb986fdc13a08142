/*
 * Builds the package's style sheet by appending text in a fixed order, and measures ornament
 * pictures to give them a width. The baked rules come first, then the target's block, the
 * right-to-left additions, the list numbering and the drop-cap lead. Font faces are pruned once
 * these are in. The bold and ornament rules go last, so they win over earlier rules of equal
 * specificity. A picture that cannot be found or measured adds no rule and stops nothing.
 */
#include "epub/package_sheet.h"

#include <algorithm>

#include "bookparts/rtl.h"
#include "common/atomic_file.h"
#include "epub/first_paragraph.h"
#include "epub/font_face_pruning.h"
#include "epub/rtl_marks.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_lookup.h"
#include "style/effective_fonts.h"
#include "epub/epub_css.h"
#include "style/json_numbers.h"

namespace tavlen::epub {

namespace rtl = bookparts::rtl;

namespace {

// Kobo's engine adds a margin and resizes text of its own unless told not to.
constexpr std::string_view kKoboBlock =
    "\n\n/* Kobo engine normalisation */\n"
    "body {\n"
    "  margin: 0 !important;\n"
    "  padding: 0 !important;\n"
    "  -webkit-text-size-adjust: none !important;\n"
    "  -epub-text-size-adjust: none !important;\n"
    "}\n"
    "p, .se-indent, .se-block-paragraph {\n"
    "  orphans: 2;\n"
    "  widows: 2;\n"
    "}\n";

constexpr std::string_view kHeadingNoBold =
    "\n/* heading font has no bold face \u2014 do not let the reader fake one */\n"
    "h1, h2, h3 { font-weight: 400; }\n";

constexpr std::string_view kDropCapNoBold =
    "\n/* drop-cap font has no bold face \u2014 do not let the reader fake one */\n"
    "p.se-first-paragraph.se-drop-cap span.se-dc-letter,\n"
    "p.se-first-paragraph.se-raised-cap span.se-dc-letter { font-weight: normal; }\n";

// Apple's reader has initial-letter: the capital needs no float.
std::string apple_block(const style::ProjectStyleConfig& style) {
  // With 3 lines the drop cap gets "3", three lines tall and sunk three. The raised cap gets "3
  // 1", the same size but sunk one line, so it stands up above the first line.
  const std::string n = std::to_string(style.drop_cap.lines);
  return "\np.se-first-paragraph.se-drop-cap::first-letter {\n    -webkit-initial-letter: " + n +
         ";\n    initial-letter: " + n + ";\n}\np.se-first-paragraph.se-raised-cap::first-letter {\n" +
         "    -webkit-initial-letter: " + n + " 1;\n    initial-letter: " + n + " 1;\n}\n";
}

// Each missing piece, be it the folder, the file or its size, ends in an empty string, so the
// caller can append the result unchecked and the ornament keeps the rules already in the sheet.
std::string ornament_rule(const std::optional<std::filesystem::path>& project_folder, const std::string& name,
                          std::string_view label, std::string_view selector, float size_em) {
  if (!project_folder) return "";
  const auto file = pictures::resolve(*project_folder, name);
  if (!file) return "";
  const auto pixels = picture_pixel_size(*file);
  return pixels ? ornament_width_rule(label, selector, *pixels, size_em) : "";
}

}  // namespace

std::optional<PixelSize> picture_pixel_size(const std::filesystem::path& file) {
  // From memory, so that no character of the file name reads as loader options.
  auto bytes = read_file(file);
  if (!bytes) return std::nullopt;
  const auto size = pictures::picture_size(*bytes);
  if (!size) return std::nullopt;
  // Negative sides become 0 before the cast, since -1 would turn into 4294967295. A 0 then makes
  // ornament_width_rule return nothing.
  return PixelSize{static_cast<std::uint32_t>(std::max(size->width, 0)),
                   static_cast<std::uint32_t>(std::max(size->height, 0))};
}

std::string ornament_width_rule(std::string_view label, std::string_view selector, PixelSize pixels, float size_em) {
  if (pixels.width == 0 || pixels.height == 0) return "";
  // 30 em is the text width the percentage refers to.
  const float size = std::max(size_em, 0.1f);
  // Both sides are cast first because whole-number division would make 600 by 400 a ratio of 1
  // instead of 1.5.
  const float ratio = static_cast<float>(pixels.width) / static_cast<float>(pixels.height);
  // A 600x200 picture at 1.5em has ratio 3, so it is 4.5em wide, which is 15% of 30em. The result
  // is held to 1..100: 2000x100 at 2em would come to 133% and is cut to 100%.
  const float width = std::min(100.0f, std::max(1.0f, ratio * size * 100.0f / 30.0f));
  return "\n/* " + std::string(label) + " width derived from the file's own " + std::to_string(pixels.width) + "x" +
         std::to_string(pixels.height) + " at " + tavlen::plain_f32(size) + "em tall. */\n" + std::string(selector) +
         " { width: " + tavlen::fixed_f32(width, 1) + "%; height: auto; max-height: none; }\n";
}

std::string package_style_sheet(const style::ProjectStyleConfig& style, compile::ExportTarget target,
                                const PackageFonts& fonts, const rtl::Direction& direction,
                                const std::optional<std::filesystem::path>& project_folder) {
  std::string css = bake_epub_css(style);
  if (target == compile::ExportTarget::kobo) {
    css += kKoboBlock;
    css += bake_generic_epub_overrides(style);
  } else if (target == compile::ExportTarget::apple) {
    css += apple_block(style);
  } else {
    css += bake_generic_epub_overrides(style);
  }

  if (direction.active) {
    // The fallback has to be in place before mirroring, so that the mirrored rules are made from
    // text that already has it. The list and drop-cap lead rules are appended afterwards and so
    // are not mirrored.
    css = arabic_font_faces() + with_arabic_fallback(css);
    css += mirrored_css(css);
  }
  css += list_css(direction.digits);
  css += kDropCapLeadCss;
  // Pruning waits until the Arabic faces are in, so they too are cut to the embedded files.
  // Nothing appended below declares a font face.
  css = prune_unembedded_font_faces(css, fonts.file_names());

  const std::string body_stem(style::effective_body_font_stem(style));
  const auto heading = style::effective_header_font_stem_and_display(style);
  const std::string heading_stem = heading ? std::string(heading->stem) : body_stem;
  // Without a heading font of its own the heading stem equals the body stem, so both checks below
  // then test the same font.
  const std::string& drop_cap_stem = style.drop_cap.use_heading_font ? heading_stem : body_stem;
  if (!fonts.bold_stems.count(heading_stem)) css += kHeadingNoBold;
  if (!fonts.bold_stems.count(drop_cap_stem)) css += kDropCapNoBold;

  if (style.scene_break.style == style::SceneBreakStyle::custom && !style.scene_break.custom_path.empty()) {
    css += ornament_rule(project_folder, style.scene_break.custom_path, "Ornament",
                         ".scene-break img.scene-break-img", style.scene_break.ornament_size_em);
  }
  if (!style.chapter_header.ornament_image.empty()) {
    css += ornament_rule(project_folder, style.chapter_header.ornament_image, "Chapter ornament",
                         ".chapter-ornament img.chapter-ornament-img",
                         style.chapter_header.typography.ornament_size_em);
  }
  return css;
}

}  // namespace tavlen::epub
