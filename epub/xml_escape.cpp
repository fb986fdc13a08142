// Author text escaped for XHTML.
#include "epub/xml_escape.h"

#include "common/text.h"

namespace tavlen::epub {

// Filters the text through xml_characters, then replaces the five markup characters in a single
// pass, so the ampersands it writes are not escaped again.
std::string xml_escape(std::string_view raw) {
  const std::string text = tavlen::xml_characters(raw);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tavlen::epub
