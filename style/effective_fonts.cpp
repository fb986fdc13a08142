// Effective fonts of a style.
#include "style/effective_fonts.h"

#include <algorithm>

#include "style/font_refs.h"

namespace tavlen::style {

namespace {

// Escaped, so that an installed font's name cannot end its string in a style sheet.
std::string quoted_serif(std::string_view display) { return css_quoted(display) + ", serif"; }

// The view points into the font's own storage, so the optional passed in must outlive every use of
// the result.
std::string_view stem_or_empty(const std::optional<CustomFontSpec>& font) {
  return font ? std::string_view(font->stem) : std::string_view{};
}

// Only stems are compared, so a font with another display name still counts as held. The pointers
// are dereferenced unchecked and must not be null.
bool holds_stem(const std::vector<const CustomFontSpec*>& fonts, std::string_view stem) {
  return std::any_of(fonts.begin(), fonts.end(), [&](const CustomFontSpec* f) { return f->stem == stem; });
}

}  // namespace

std::string_view effective_body_typst_name(const ProjectStyleConfig& style) {
  if (style.custom_body_font) return style.custom_body_font->display;
  return typst_name(style.body_font);
}

std::string effective_body_css_stack(const ProjectStyleConfig& style) {
  if (style.custom_body_font) return quoted_serif(style.custom_body_font->display);
  return std::string(css_stack(style.body_font));
}

std::string_view effective_body_font_stem(const ProjectStyleConfig& style) {
  if (style.custom_body_font) return style.custom_body_font->stem;
  return file_stem(style.body_font);
}

// The order of these three steps has to stay the same here, in effective_header_css_stack and in
// effective_header_font_stem_and_display, or the heading's name would stop matching its files.
std::string_view effective_header_typst_name(const ProjectStyleConfig& style) {
  if (style.custom_header_font) return style.custom_header_font->display;
  if (auto family = header_family(style.header_font)) return typst_name(*family);
  return effective_body_typst_name(style);
}

std::string effective_header_css_stack(const ProjectStyleConfig& style) {
  if (style.custom_header_font) return quoted_serif(style.custom_header_font->display);
  if (auto family = header_family(style.header_font)) return std::string(css_stack(*family));
  return effective_body_css_stack(style);
}

// The last step differs from the other two heading functions: instead of falling back to the body
// font it returns none.
std::optional<FontStemAndFamily> effective_header_font_stem_and_display(const ProjectStyleConfig& style) {
  if (style.custom_header_font) return FontStemAndFamily{style.custom_header_font->stem, style.custom_header_font->display};
  if (auto family = header_family(style.header_font)) return FontStemAndFamily{file_stem(*family), typst_name(*family)};
  return std::nullopt;
}

std::vector<const CustomFontSpec*> all_elem_custom_fonts(const ProjectStyleConfig& style) {
  auto body_stem = stem_or_empty(style.custom_body_font);
  auto heading_stem = stem_or_empty(style.custom_header_font);
  const auto& ae = style.advanced_elements;
  // Pointers to the optionals, not copies, because the addresses pushed below are handed to the
  // caller and must lie inside `style`.
  const std::optional<CustomFontSpec>* visits[] = {
      &ae.subheading.custom_font,   &ae.heading3.custom_font, &ae.blockquote.custom_font,
      &ae.attribution.custom_font,  &ae.verse.custom_font,    &ae.written_note.custom_font,
      &ae.conversation.custom_font, &ae.inset_block.custom_font,
  };
  std::vector<const CustomFontSpec*> fonts;
  for (const auto* font : visits) {
    if (!*font) continue;
    const auto& named = **font;
    // With body stem "a", no heading font and element stems "b", "a", "b", the list ends up
    // holding one entry, the first "b".
    if (named.stem == body_stem || named.stem == heading_stem || holds_stem(fonts, named.stem)) continue;
    fonts.push_back(&named);
  }
  return fonts;
}

std::vector<const CustomFontSpec*> typst_custom_fonts(const ProjectStyleConfig& style) {
  auto fonts = all_elem_custom_fonts(style);
  const auto& running = style.print_specs.running_header_custom_font;
  if (!running) return fonts;
  // Presence is tested first, so an absent body or heading font matches no stem here, not even an
  // empty one.
  bool is_body = style.custom_body_font && style.custom_body_font->stem == running->stem;
  bool is_heading = style.custom_header_font && style.custom_header_font->stem == running->stem;
  // Appended last, which keeps the element fonts in their order and lets an element's entry win
  // over a running head of equal stem.
  if (!is_body && !is_heading && !holds_stem(fonts, running->stem)) fonts.push_back(&*running);
  return fonts;
}

// Every pointer must be non-null and its style still alive during the call; afterwards the copies
// no longer depend on that style's lifetime.
std::vector<CustomFontSpec> owned_font_copies(const std::vector<const CustomFontSpec*>& fonts) {
  std::vector<CustomFontSpec> copies;
  copies.reserve(fonts.size());
  for (const auto* font : fonts) copies.push_back(*font);
  return copies;
}

}  // namespace tavlen::style
