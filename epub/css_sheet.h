// A small CSS reader for the right-to-left adaptation of a style sheet: it finds style rules and
// their declarations as ranges of the text, stepping over strings, comments and escapes, so that
// a "{", "}" or ";" inside them never ends a rule. It never fails: an unclosed block runs to the
// end of the text and a stray "}" is skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavlen::epub::css {

// One declaration: the property lower-cased without comments, and the value's range in the
// sheet (white space trimmed, "!important" included).
struct Declaration {
  std::string property;
  size_t value_begin = 0;
  size_t value_end = 0;
};

// One style rule: its selector text (comments removed, trimmed), the preludes of the
// conditional group rules around it (outermost first, e.g. "@media print"), and its
// declarations.
struct StyleRule {
  std::string selector;
  std::vector<std::string> groups;
  std::vector<Declaration> declarations;
};

// The style rules of a sheet in order. Rules inside @media, @supports, @container, @layer and
// @document are listed with their group; the bodies of other at-rules (@font-face, @page,
// @keyframes ...) hold no style rules of the sheet and are skipped.
std::vector<StyleRule> style_rules(std::string_view sheet);

// The text without comments, trimmed of ASCII white space.
std::string without_comments(std::string_view text);

// The right-to-left counterparts of the rules with left or right declarations, each rule as
// ".se-rtl {selector}" (every selector of a list prefixed) inside its groups. Mirrored are:
// the left and right sides of margin, padding and border (and their longhands), swapped, with
// the side a rule leaves out put back to its initial value so that the original side does not
// remain; the four-value shorthands of margin, padding, border-width, border-style and
// border-color, second and fourth values swapped; the offsets left and right, swapped with the
// same reset; and text-align, float and clear with the value left or right, values swapped.
std::string mirrored(std::string_view sheet);

// Every font-family list of a style rule with `family` (quoted as given) put before its first
// generic family, or at its end without one; lists that already name the family, and global
// keywords and var() values, are left as they are. @font-face descriptors are not lists and
// stay untouched.
std::string with_fallback_family(std::string_view sheet, std::string_view family);

}  // namespace tavlen::epub::css
