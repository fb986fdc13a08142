// Pieces of generated Typst text shared by the preamble and the element functions: the two escapes
// (plain text inside content brackets and inside string literals), colours as rgb() takes them,
// and the book's direction and digits as the baking reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "style/font_refs.h"

namespace tavlen::typeset {

// Plain text for Typst content brackets: the backslash doubled, then every character that markup
// would read as syntax ("#", "[", "]", "*", "_", "$", "`", "<", ">", "@", "~", "/") behind a
// backslash, so "Price: $5" or "A // B" prints as typed; so are the markers that would open a
// heading, list or numbered item at the start of a line ("=", "-", "+", the point of "1.").
std::string typst_escape_content(std::string_view text);

// Text for the inside of a Typst string literal: backslash doubled, then double quote escaped.
std::string typst_string_literal(std::string_view text);

// A stored colour as the hex text of Typst's rgb(): trimmed, its leading "#" removed, kept when
// three, four, six or eight hexadecimal digits remain; anything else gives `fallback` (which the
// caller passes valid, without "#"). A colour that cannot be read must not break the compile.
std::string typst_colour(std::string_view colour, std::string_view fallback);

// The same colour at the tint's alpha 0x0f: three or four digits widened to six, eight cut to six,
// then "0f" appended ("#abc" gives "aabbcc0f").
std::string typst_tint(std::string_view colour, std::string_view fallback);

// A language tag as the engine's text language: the language subtag in lower case, and the region
// in upper case only when it is two letters, after an optional four-letter script ("zh-Hant-TW"
// gives "zh" and "TW"). The engine takes no other region and stops the whole book on one, so a
// numeric region ("es-419"), a script alone ("sr-Latn") or a variant leaves only the language.
// None where the tag names no language ("none", "", "english").
struct TypstLanguage {
  std::string lang;
  std::optional<std::string> region;
};
std::optional<TypstLanguage> typst_language(std::string_view tag);

// The book's direction and digits as the writer has set them for this run (the text-direction
// state of one writer run); the baking only reads them.
struct TypstDirection {
  bool rtl_book = false;    // the book runs right to left: left-hand pages are the odd ones
  bool rtl_active = false;  // right-to-left handling is on (start/end in place of left/right)
  style::NumberDigits digits = style::NumberDigits::western;  // western, arabic or persian; automatic reads as western
};

}  // namespace tavlen::typeset
