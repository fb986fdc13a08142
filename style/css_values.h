// The pieces of text that the baked style sheet inserts into its fixed rules: numbers in the
// plain and fixed-decimal forms, names inside quotes, and the check that keeps a free style text
// from closing its declaration.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::style {

// The shortest decimal that reads back as the same 32-bit float, without exponent and without a
// trailing ".0" (11 gives "11", 1.72 gives "1.72"). A value that is not finite is written "0",
// and negative zero "0", so the sheet never holds "nan" or "inf".
std::string plain_number(float value);

// Exactly `decimals` decimals, rounded from the float's exact value to the nearest, an exact tie
// going to the even digit (1.25 with one decimal gives "1.2", 3.5 with none gives "4"). A value
// that is not finite is written as zero with those decimals.
std::string fixed_number(float value, int decimals);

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
