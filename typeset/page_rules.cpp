/*
 * Writes the Typst source for page-wide artwork and for the subheading functions. The background
 * and the forced edge each resolve their picture first and give an empty string without one, so no
 * page rule is written. Where a result depends on the page, the source holds a `context`
 * expression that the engine works out during layout. Which side is the outer edge comes from one
 * shared test, while subheading fonts and alignment are settled here, before the engine runs.
 */
#include "typeset/page_rules.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bookparts/rtl.h"
#include "common/text.h"
#include "style/colour_helpers.h"
#include "style/effective_fonts.h"
#include "style/font_refs.h"
#include "style/json_numbers.h"
#include "typeset/build_state.h"
#include "typeset/engine_world.h"
#include "typeset/typst_direction.h"
#include "typeset/typst_text.h"

namespace tavlen::typeset {

namespace {

// The page colour as six hexadecimal digits without "#"; a colour that cannot be read is white.
std::string page_colour(const style::ProjectStyleConfig& style) {
  // Callers put the "#" back themselves, which lets the background add two alpha digits after the
  // colour.
  return style::hex_or_white(style.colors.bg).substr(1);
}

// Whether page `page_expr` has its outer edge on the left.
std::string page_test(TypstRun& run, const std::string& page_expr) {
  // The answer is Typst source, not a value: page 2 of a left-to-right book passes `calc.even(2)`,
  // page 1 of a right-to-left one `calc.odd(1)`.
  bool rtl = typst_direction(run.direction).rtl_book;
  return std::string("calc.") + (rtl ? "odd" : "even") + "(" + page_expr + ")";
}

// A banner comment: "// ── {title} " and a run of "─" to 77 characters.
std::string banner(const std::string& title) {
  std::string line = "// ── " + title + " ";
  // Counted in characters because "─" takes three bytes in UTF-8. "Page background" makes 22
  // characters, so 55 are added; a title already past the width gets none.
  size_t width = tavlen::utf8_length(line);
  while (width < 77) {
    line += "─";
    ++width;
  }
  return line;
}

// The picture of a rule as the engine reads it, or none; a named picture that does not resolve
// warns, naming no section (the style names it).
std::optional<std::string> rule_picture(TypstRun& run, const std::string& image, const std::optional<std::string>& folder) {
  std::string name = tavlen::trimmed(image);
  // A blank name means that no picture was chosen, so it gives none without a warning.
  if (name.empty()) return std::nullopt;
  auto found = resolve_title_image_path(run.build, name, folder);
  if (!found) push_image_warning(run.build, name, false);
  return found;
}

}  // namespace

std::string page_background_set_typst(TypstRun& run, const style::ProjectStyleConfig& style,
                                      const std::optional<std::string>& pictures_folder,
                                      const typeset::TypstPage& page) {
  const auto& bg = style.page_background;
  auto picture = rule_picture(run, bg.image, pictures_folder);
  if (!picture) return "";
  std::vector<std::string> layers;
  // Later layers are drawn over earlier ones, so the picture must come first, then the colour
  // wash, then the panel.
  layers.push_back("place(top + left, image(\"" + typst_escape_path(*picture) +
                   "\", width: 100%, height: 100%, fit: \"" +
                   (bg.fit == style::PageBackgroundFit::contain ? "contain" : "cover") + "\"))");
  const std::string colour = page_colour(style);
  // The wash fades the picture towards the page colour. A presence of 30 gives 70 * 255 / 100 =
  // 178, alpha "B2"; at 100 the wash would be fully transparent, so it is left out.
  if (bg.presence <= 99) {
    char alpha[8];
    std::snprintf(alpha, sizeof alpha, "%02X", static_cast<unsigned>((100 - bg.presence) * 255 / 100));
    layers.push_back("place(top + left, rect(width: 100%, height: 100%, fill: rgb(\"#" + colour + alpha + "\")))");
  }
  if (bg.extent == style::PageBackgroundExtent::margins_only) {
    // The floor of 0.1in keeps the panel's size positive when the margins add up to more than the
    // page.
    float w = std::max(page.width_in - page.margin_inside_in - page.margin_outside_in, 0.1f);
    float h = std::max(page.height_in - page.margin_top_in - page.margin_bottom_in, 0.1f);
    // An opaque panel over the text area leaves the picture showing in the margins only. Its left
    // offset is the outside margin on pages whose outer edge is on the left, and the inside margin
    // on the others.
    layers.push_back("context {\n    let _dx = if " + page_test(run, "here().page()") + " { " +
                     tavlen::fixed_f32(page.margin_outside_in, 4) + "in } else { " + tavlen::fixed_f32(page.margin_inside_in, 4) +
                     "in }\n    place(top + left, dx: _dx, dy: " + tavlen::fixed_f32(page.margin_top_in, 4) +
                     "in, rect(width: " + tavlen::fixed_f32(w, 4) + "in, height: " + tavlen::fixed_f32(h, 4) + "in, fill: rgb(\"#" +
                     colour + "\")))\n  }");
  }
  std::string joined;
  for (size_t i = 0; i < layers.size(); ++i) joined += (i ? "\n  " : "") + layers[i];
  return "\n" + banner("Page background") + "\n#set page(background: {\n  " + joined + "\n})\n";
}

std::string forced_edge_set_typst(TypstRun& run, const style::ProjectStyleConfig& style,
                                  const std::optional<std::string>& pictures_folder, std::uint32_t page_count,
                                  bool preview, float outer_margin_in, float bleed_in) {
  // This also guards the last slice number below, since an unsigned 0 - 1 would wrap round.
  if (page_count == 0) return "";
  const auto& edge = style.forced_edge;
  auto picture = rule_picture(run, edge.image, pictures_folder);
  if (!picture) return "";
  // The inset is held to the outer margin, so the slice stays clear of the text, and the bleed is
  // added on top. With a margin of 0.5in, an inset of 0.75in and a bleed of 0.125in, a slice is
  // 0.625in wide, and 200 pages make a strip of 125in.
  float w = bleed_in + std::min(std::max(outer_margin_in, 0.05f), std::max(edge.inset_in, 0.02f));
  float strip = static_cast<float>(page_count) * w;
  std::string n = std::to_string(page_count);
  // A preview shows the same slice on each page, whatever `reverse` says. Otherwise page 3 of 200
  // takes slice 2, or 197 in reverse.
  std::string index = preview ? "150" : edge.reverse ? n + " - _p" : "_p - 1";
  return "\n" + banner("Forced edges") + "\n// Fore-edge artwork sliced across " + n +
         " pages; slice N is printed into\n// the outer bleed of page N, so the trimmed block shows the picture edge-on\n"
         "// (a part of a long book counts its pages on from the pages before it, and draws nothing on\n"
         "// the stand-in pages it starts with).\n"
         "#set page(foreground: context {\n  let _part = " + std::string(kPartPagesState) + ".get()\n"
         "  if here().page() > _part.stand-ins {\n  let _p = here().page() + _part.offset\n  let _i = calc.clamp(" + index + ", 0, " +
         std::to_string(page_count - 1) + ")\n  place(\n    (if " + page_test(run, "_p") +
         " { left } else { right }) + top,\n    box(width: " + tavlen::fixed_f32(w, 4) +
         "in, height: 100%, clip: true, place(top + left, dx: -_i * " + tavlen::fixed_f32(w, 4) + "in, image(\"" +
         typst_escape_path(*picture) + "\", width: " + tavlen::fixed_f32(strip, 4) +
         "in, height: 100%, fit: \"stretch\")))\n  )\n  }\n})\n";
}

std::string element_typst_family(const std::string& family, const std::optional<style::CustomFontSpec>& custom_font,
                                 const style::ProjectStyleConfig& style) {
  std::string key = family;
  // Keep this order in step with `element_family` in the notes code, or a subheading and a styled
  // element could print the same "custom:" value in different fonts.
  if (family.rfind("custom:", 0) == 0) {
    std::string stem = family.substr(7);
    if (style.custom_body_font && style.custom_body_font->stem == stem) key = "body";
    else if (style.custom_header_font && style.custom_header_font->stem == stem) key = "display";
    else if (custom_font) key = custom_font->display;
    else key = "body";
  }
  return style::font_stem_to_typst_name(key, style::effective_body_typst_name(style),
                                        style::effective_header_typst_name(style));
}

std::string build_subheading_function_named(TypstRun& run, const std::string& name, const style::SubheadingConfig& config,
                                            const style::ProjectStyleConfig& style) {
  std::string family = typeset::typst_string_literal(element_typst_family(config.font_family, config.custom_font, style));

  bool rtl = typst_direction(run.direction).rtl_active;
  // An alignment other than "right" or "center" falls to the side where lines start. The text's
  // direction decides here, not the book's page order as in `page_test`.
  std::string align = config.alignment == "right" ? (rtl ? "end" : "right")
                      : config.alignment == "center" ? "center"
                                                     : (rtl ? "start" : "left");
  std::string stroke = config.rule_style == style::SubheadingRuleStyle::dashed
                           ? "stroke: (dash: \"dashed\", paint: black, thickness: 0.4pt)"
                           : "stroke: 0.4pt";
  // The 0.2em gap lies between rule and text on both sides, hence the opposite order of the two
  // pieces.
  std::string above = config.rule_above ? "  line(length: 100%, " + stroke + ")\n  v(0.2em)\n" : "";
  std::string below = config.rule_below ? "  v(0.2em)\n  line(length: 100%, " + stroke + ")\n" : "";
  std::string rule;
  for (int i = 0; i < 55; ++i) rule += "─";
  // The braces make the body a code block, so the indent setting ends with each call. The point
  // size applies to the heading text alone, so the em spaces follow the text around the call:
  // 1.5em in 10pt text is 15pt.
  return "\n// ── " + name + " " + rule + "\n#let " + name + "(content) = {\nv(" + tavlen::fixed_f32(config.space_above_em, 2) +
         "em)\n" + above + "set par(first-line-indent: 0pt)\nalign(" + align + ", text(font: \"" + family +
         "\", size: " + tavlen::fixed_f32(config.font_size_pt, 1) + "pt, weight: " + (config.bold ? "\"bold\"" : "\"regular\"") +
         ", style: " + (config.italic ? "\"italic\"" : "\"normal\"") + ")[#" + (config.small_caps ? "smallcaps(" : "") +
         "content" + (config.small_caps ? ")" : "") + "])\n" + below + "v(" + tavlen::fixed_f32(config.space_below_em, 2) +
         "em)\n}\n";
}

std::string build_subheading_functions(TypstRun& run, const style::ProjectStyleConfig& style) {
  // Typst resolves names from top to bottom, so these definitions must stand before the first call
  // to either.
  return build_subheading_function_named(run, "subheading-block", style.advanced_elements.subheading, style) + "\n" +
         build_subheading_function_named(run, "heading3-block", style.advanced_elements.heading3, style);
}

}  // namespace tavlen::typeset
