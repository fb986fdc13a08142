// The real type of a picture's bytes, told by libmagic from the content.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::pictures {

// The MIME type libmagic reads from the bytes ("image/png", "text/html", ...), lower case;
// "application/octet-stream" when it cannot tell.
std::string sniff_mime_type(std::string_view bytes);

// Whether an SVG drawing stands on its own: it declares no document type and no entities, through
// which it could reach outside the file (or expand without bound).
bool svg_is_self_contained(std::string_view bytes);

}  // namespace tavlen::pictures
