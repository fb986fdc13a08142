// The element section of the e-book style sheet: which font an element names, one CSS rule per
// block style (with the emphasis rules of an italic block), the subheading rules with their rule
// lines, and the whole section for the eight advanced elements.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "style/element_styles.h"
#include "style/project_style.h"

namespace tavlen::epub {

// A whole number of pixels or percent rounded from `value`, halves away from zero, never below 0
// (a value that is not finite gives 0).
long rounded_non_negative(float value);

// The font reference an element or subheading names, as a key for font_stem_to_css_stack: its
// font_family unchanged, unless that is "custom:<stem>", which gives "body" for the custom body
// font's stem, else "display" for the custom heading font's stem, else the element's own
// custom_font display name when it has one, else "body".
std::string element_font_key(const style::ProjectStyleConfig& style, std::string_view font_family,
                             const std::optional<style::CustomFontSpec>& custom_font);

// What an element rule is written with besides the block style itself.
struct ElementRuleContext {
  std::string_view body_css;     // the effective body font list
  std::string_view heading_css;  // the effective heading font list
  std::string_view accent;       // colors.accent: the colour of backgrounds and borders that name none
};

// One block style as one rule for `selector` (a selector list may be given), followed, when the
// style is italic, by the upright "em" and italic "em em" rules. `extra_declaration`, when not
// empty, is written as the rule's last declaration line. No newline after the last brace.
std::string elem_css_rule(std::string_view selector, const style::ElementStyle& element,
                          std::string_view font_key, const ElementRuleContext& context,
                          std::string_view extra_declaration = {});

// A subheading style as its rule for `selector`, followed by its rule lines above and below;
// every line ends with a newline.
std::string subheading_css_rule(std::string_view selector, const style::SubheadingConfig& subheading,
                                std::string_view font_key, const ElementRuleContext& context);

// `suffix` appended to every selector of a comma-separated list: "a, b" with "em" gives
// "a em, b em".
std::string with_selector_suffix(std::string_view selectors, std::string_view suffix);

// The element section of the sheet: the rules of the eight advanced elements in their fixed
// order, with the verse extras and the conversation bubbles.
std::string bake_element_css(const style::ProjectStyleConfig& style, std::string_view body_css,
                             std::string_view heading_css);

}  // namespace tavlen::epub
