/*
 * Writes the page that divides a book into parts, choosing the markup by picture, title position
 * and store target. render_part_page tests the cases in order: picture alone, title over a picture
 * on Kindle, title over a picture elsewhere, then the pages without a picture. The order matters,
 * because later branches rely on earlier ones having returned. Headings all come from part_h1, and
 * positions from part_title_place, except that a top title without a picture is pushed down by a
 * spacer.
 */
#include "epub/part_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "compile/section_text.h"
#include "epub/chapter_opener.h"
#include "epub/picture_pages.h"
#include "epub/section_files.h"
#include "epub/xml_escape.h"
#include "style/colour_helpers.h"

namespace tavlen::epub {

using compile::ExportTarget;
using compile::Section;
using style::ProjectStyleConfig;

namespace {

// The class attribute is left open on purpose, so a page can add " sp-part-art" to it. The id text
// built in render_part_page starts with the quote that closes it, so one must always follow.
constexpr std::string_view kPartOpen = "<section epub:type=\"part\" role=\"doc-part\" class=\"sp-part-page";

// Only a title on a picture gets an inline colour, and with it loses its margins. Without a
// picture the style sheet decides both.
std::string heading_of(const Section& section, const ProjectStyleConfig& style, bool on_picture) {
  const auto& part = style.special_pages.part;
  return part_h1(section.title, on_picture ? std::optional(style::hex_or_white(part.text_color)) : std::nullopt,
                 part.title_scale, style.header_font_size);
}

}  // namespace

std::string part_h1(std::string_view title, const std::optional<std::string>& colour, float title_scale,
                    float header_font_size) {
  std::string declarations;
  if (colour) declarations += "color:" + *colour + ";margin:0;";
  // A NaN would pass through the clamp unchanged and end up in the CSS, so a scale that is not
  // finite leaves the heading at its style sheet size.
  if (std::isfinite(title_scale)) {
    const float scale = std::clamp(title_scale, 0.5f, 3.0f);
    // A scale within 0.001 of 1 writes no size, which keeps the heading free of a style attribute
    // when there is no colour either. With a 24pt heading, 1.25 gives 30pt, while 5 is held to 3
    // and gives 72pt.
    if (std::fabs(scale - 1.0f) > 0.001f) {
      declarations += "font-size:" + fixed_f32(header_font_size * scale, 1) + "pt;";
    }
  }
  const std::string text = xml_escape(title);
  return declarations.empty() ? "<h1>" + text + "</h1>" : "<h1 style=\"" + declarations + "\">" + text + "</h1>";
}

// Gives one position in two forms: declarations for an absolutely positioned box, and a top
// padding in em for Kindle pages, which place the title in the normal flow. The centre needs the
// translate because top:50% alone would put the title's upper edge, not its middle, at half
// height.
PartTitlePlace part_title_place(const ProjectStyleConfig& style) {
  switch (style.special_pages.part.title_position) {
    case style::PartTitlePosition::top:
      // The padding follows the chapter sink but stops at 12em, so a top title stays above the
      // 14em of a centred one.
      return {"top:" + std::to_string(style.chapter_header.sink_pct) + "%;", std::min(12, chapter_sink_em(style))};
    case style::PartTitlePosition::center: return {"top:50%;transform:translateY(-50%);", 14};
    case style::PartTitlePosition::bottom: return {"bottom:10%;", 26};
  }
  return {};
}

// Off Kindle the plain name comes back and the opacity is left for the page to apply. A caller can
// tell whether a copy was made by comparing the result with the picture's name.
std::string part_art_file(EpubRun& run, const std::optional<std::string>& picture, std::uint8_t opacity, ExportTarget target) {
  if (!picture) return "";
  return target == ExportTarget::kindle ? kindle_faded_copy(run, *picture, opacity) : *picture;
}

std::string part_title_body_html(std::string_view title, const ProjectStyleConfig& style) {
  const auto& part = style.special_pages.part;
  // The spacer is as tall as the chapter sink, so a part title starts at the depth chapter titles
  // do. It is hidden from screen readers because it has no content.
  return "\n  <div style=\"height: " + std::to_string(chapter_sink_em(style)) + "em;\" aria-hidden=\"true\"></div>\n  " +
         part_h1(title, std::nullopt, part.title_scale, style.header_font_size);
}

std::string part_title_positioned_html(std::string_view title, const ProjectStyleConfig& style) {
  const auto& part = style.special_pages.part;
  return "\n  <div style=\"position:absolute;" + part_title_place(style).declarations + "left:0;right:0;padding:0 8%;\">" +
         part_h1(title, std::nullopt, part.title_scale, style.header_font_size) + "</div>";
}

std::string render_part_page(EpubRun& run, const Section& section, const ProjectStyleConfig& style, ExportTarget target) {
  const auto& part = style.special_pages.part;
  const std::string id = "\" id=\"section-" + sanitize_id(section.id) + "\"";
  // Held to 100 once here, so the faded copy, the full-bleed page and the SVG attribute all work
  // from the same value.
  const std::uint8_t opacity = std::min<std::uint8_t>(part.image_opacity, 100);
  const auto picture = section_picture_file(run, section);
  const PartTitlePlace place = part_title_place(style);
  const bool kindle = target == ExportTarget::kindle;
  const std::string align = xml_escape(style.chapter_header.title_align);
  if (picture && !part.title_over_image) {
    // A faded copy carries its opacity already; the page must not fade it twice.
    const std::string art = part_art_file(run, picture, opacity, target);
    // At opacity 40 a Kindle copy has a name of its own and is passed on with 100, while an
    // unchanged name is passed on with 40 for the page to fade.
    return render_full_bleed_image_page_with(run, section, style.print_specs.page_size, "part", "sp-part-page", art,
                                             art == *picture ? opacity : std::uint8_t{100});
  }
  if (picture && kindle) {
    // Padding and minimum height add up to 36em, so the picture has room whatever the title's
    // position: a bottom title takes 26em of padding and leaves 10em.
    return xhtml_header(run, section.title, "html, body { margin: 0; padding: 0; height: 100%; }") + std::string(kPartOpen) +
           " sp-part-art" + id + " style=\"background-image:url(../Images/" +
           xml_escape(part_art_file(run, picture, opacity, target)) +
           ");background-size:cover;background-position:center;background-repeat:no-repeat;height:100%;min-height:" +
           std::to_string(36 - place.padding_em) + "em;padding-top:" + std::to_string(place.padding_em) +
           "em;text-align:" + align + ";\">\n  <div style=\"padding:0 1.5em;\">" + heading_of(section, style, true) +
           "</div>" + std::string(kCloseSection);
  }
  if (picture) {
    const auto box = style::ebook_box(style.print_specs.page_size);
    const std::string w = std::to_string(box.width);
    const std::string h = std::to_string(box.height);
    // The section is position:relative so that the title's percentages are measured from it.
    // "slice" makes the picture cover the whole box and crops what sticks out, instead of leaving
    // bands at the sides. Opacity is set on the image alone, so the title over it stays solid.
    return xhtml_header(run, section.title,
                        "html, body { margin: 0; padding: 0; width: 100%; height: 100%; } svg { display: block; }") +
           std::string(kPartOpen) + " sp-part-art" + id +
           " style=\"position:relative;width:100%;height:100%;\">\n  <svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"100%\" height=\"100%\" viewBox=\"0 0 " +
           w + " " + h + "\" preserveAspectRatio=\"xMidYMid slice\" aria-hidden=\"true\">\n    <image width=\"" + w +
           "\" height=\"" + h + "\" xlink:href=\"../Images/" + xml_escape(part_art_file(run, picture, opacity, target)) +
           "\" preserveAspectRatio=\"xMidYMid slice\"" + svg_opacity_attr(opacity) +
           "/>\n  </svg>\n  <div style=\"position:absolute;" + place.declarations +
           "left:0;right:0;padding:0 8%;text-align:" + align + ";\">" + heading_of(section, style, true) + "</div>" +
           std::string(kCloseSection);
  }
  // Tested before Kindle, so every target gets the same spacer for a top title. Only centred and
  // bottom titles differ between targets below.
  if (part.title_position == style::PartTitlePosition::top) {
    return xhtml_header(run, section.title, "body { margin: 0; padding: 0; }") + std::string(kPartOpen) + id + ">" +
           part_title_body_html(section.title, style) + std::string(kCloseSection);
  }
  if (kindle) {
    return xhtml_header(run, section.title, "body { margin: 0; padding: 0; }") + std::string(kPartOpen) + id +
           " style=\"padding-top:" + std::to_string(place.padding_em) + "em;\">\n  " + heading_of(section, style, false) +
           std::string(kCloseSection);
  }
  // The html and body heights of 100% give the absolutely placed title a full page to be measured
  // against.
  return xhtml_header(run, section.title, "html, body { margin: 0; padding: 0; height: 100%; }") + std::string(kPartOpen) +
         id + ">" + part_title_positioned_html(section.title, style) + std::string(kCloseSection);
}

}  // namespace tavlen::epub
