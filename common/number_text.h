// Numbers as text, the same on every machine: every number a writer puts into markup, CSS, XML or
// JSON, and into the messages, comes from here, never from printf or the streams, which follow
// the process locale (a German or Turkish desktop gives the window a decimal comma).
#pragma once

#include <string>

namespace tavlen {

// A 32-bit float as the text writers write it: the shortest decimal that reads back as the same
// float, plain when the leading digit's exponent lies in -6..12 ("11.0", "0.0000015",
// "123456790.0"), else with a signed exponent ("1e+13", "1.5e-7"); "-0.0"; null when not finite.
std::string format_f32(float value);

// A 64-bit float in the same form from its own shortest digits: the double of a float's shortest
// decimal gives that float's text ("1e+13", "0.0000015").
std::string format_f64(double value);

// A 64-bit float as a reading error names what it found: its shortest digits, ".0" when whole,
// plain from 1e-5 up to 1e16 and with an exponent outside ("20.0", "1e39", "1.5e-7").
std::string describe_f64(double value);

// A 32-bit float as generated Typst and CSS insert it plainly: the shortest decimal that reads
// back as the same float, never with an exponent and without a trailing ".0" ("9", "0.72",
// "1.0005"). Not finite gives "0", so a broken value cannot break the generated text.
std::string plain_f32(float value);

// A float with exactly `decimals` decimals (0 to 20), rounded from its exact binary value to
// nearest with exact ties to the even digit (0.72f with 3 gives "0.720", 0.125 with 2 gives
// "0.12"), as printf's "%.*f" does in the "C" locale. Not finite reads as 0.
std::string fixed_f32(float value, int decimals);
std::string fixed_f64(double value, int decimals);

}  // namespace tavlen
