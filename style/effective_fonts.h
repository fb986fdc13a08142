// Which fonts a style puts in force: its body and heading fonts as a Typst family name, a CSS
// font-family list or a file stem (an installed font, when set, wins over the built-in family),
// and the installed fonts that its elements and running heads use beyond those two.
//
// Texts are compared byte for byte. Two installed fonts are the same font when their stems are
// equal. Views and pointers point into the style (or at static texts) and live as long as it does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "style/project_style.h"

namespace tavlen::style {

// The body font: the installed font's display name, else the built-in family's name.
std::string_view effective_body_typst_name(const ProjectStyleConfig& style);
// "'<display>', serif" for an installed body font, else the built-in family's CSS list.
std::string effective_body_css_stack(const ProjectStyleConfig& style);
// The installed body font's stem, else the built-in family's file stem.
std::string_view effective_body_font_stem(const ProjectStyleConfig& style);

// The heading font: an installed heading font, else a chosen built-in heading family, else (heading
// "none") the body font, installed or built in.
std::string_view effective_header_typst_name(const ProjectStyleConfig& style);
std::string effective_header_css_stack(const ProjectStyleConfig& style);

// The heading font's own files: stem and family name, or none when the headings use the body
// font (heading "none", also with an installed body font): the caller then uses the body's files.
struct FontStemAndFamily {
  std::string_view stem;
  std::string_view family;
  bool operator==(const FontStemAndFamily&) const = default;
};
std::optional<FontStemAndFamily> effective_header_font_stem_and_display(const ProjectStyleConfig& style);

// The installed fonts of the eight advanced elements, in their declaration order (subheading,
// heading3, blockquote, attribution, verse, written_note, conversation, inset_block), each stem
// once (the first element to name it gives the display name), leaving out the stems of the
// installed body and heading fonts (an absent one counts as the empty stem).
std::vector<const CustomFontSpec*> all_elem_custom_fonts(const ProjectStyleConfig& style);

// The same, with the running heads' installed font appended when its stem is new and not that of
// the installed body or heading font. Neither list holds the body or heading font itself.
std::vector<const CustomFontSpec*> typst_custom_fonts(const ProjectStyleConfig& style);

// Owned copies of the fonts a list refers to, in the same order.
std::vector<CustomFontSpec> owned_font_copies(const std::vector<const CustomFontSpec*>& fonts);

}  // namespace tavlen::style
