// Text in the encodings that files and servers name: WHATWG labels to ICU converters, bytes
// decoded to UTF-8 through them, and the encoding of a markup file found as an XML reader finds
// it. Everything decodes: what cannot be read becomes U+FFFD, as the Markdown reader does.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::import {

// The ICU converter of a WHATWG encoding label (ASCII case ignored, surrounding white space
// trimmed): "latin1" and "us-ascii" are windows-1252 as browsers read them; none for a label
// not known.
const char* charset_for_label(std::string_view label);

// The bytes decoded from `charset` (an ICU converter name) to UTF-8, every sequence that cannot be
// read as U+FFFD; UTF-8 and a charset ICU does not know are read as UTF-8 with the same rule.
// Works through a small buffer, so a large file costs only its text.
std::string decode_charset(std::string_view bytes, const char* charset);

// An XML or XHTML file's text in UTF-8, without a byte-order mark: by its byte-order mark (UTF-8,
// UTF-16 of either order); by the first characters of UTF-16 written without one; as UTF-8 when it
// is UTF-8, whatever it declares; else by the encoding of its XML declaration or, without one, the
// charset a "meta" element names. Anything else is read as UTF-8 with U+FFFD for stray bytes.
std::string decode_markup(std::string_view bytes);

}  // namespace tavlen::import
