// The pieces of text that the baked style sheet inserts into its fixed rules beside its numbers
// (json_numbers.h): whole pixel and percent values, names inside quotes, and the check that keeps
// a free style text from closing its declaration.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::style {

// A whole number rounded from `value`, halves away from zero, never below 0 (a value that is
// not finite gives 0).
long rounded_non_negative(float value);

// `text` escaped for the inside of a single-quoted CSS string: the single quote, the backslash,
// "<" and ">" (a sheet can stand in an HTML style element) and control characters become
// hexadecimal escapes, so a font name can neither end its string nor its rule.
std::string css_string_body(std::string_view text);

// A family name in single quotes, escaped: "'My Font'".
std::string css_quoted(std::string_view name);

// Whether a free style text (a colour, an alignment) may be written as a declaration's value
// unchanged: it holds none of ";", "{", "}", "<", ">", "@", a backslash, a quote or a control
// character. Anything else, odd or empty, is written as stored.
bool is_plain_css_value(std::string_view text);

}  // namespace tavlen::style
