// Author text escaped for XHTML and the package documents.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::epub {

// What XML 1.0 cannot carry left out (xml_characters), then "&" as "&amp;", "<", ">", the double
// quote and the apostrophe as "&lt;", "&gt;", "&quot;" and "&apos;"; nothing else changes.
std::string xml_escape(std::string_view text);

}  // namespace tavlen::epub
