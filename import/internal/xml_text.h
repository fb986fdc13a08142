// XML's own unescaping of text read without resolving references: the five predefined entities
// and character references.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"

namespace tavlen::import {

// The text with "&amp;", "&lt;", "&gt;", "&apos;", "&quot;" and "&#N;" / "&#xH;" resolved; none
// when it holds any other reference, or one to a value that is no character.
inline std::optional<std::string> xml_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    std::size_t semi = text.find(';', i);
    if (semi == std::string_view::npos) return std::nullopt;
    std::string_view name = text.substr(i + 1, semi - i - 1);
    i = semi;
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "apos") out += '\'';
    else if (name == "quot") out += '"';
    else if (name.size() > 1 && name.front() == '#') {
      bool hex = name[1] == 'x';
      std::string_view digits = name.substr(hex ? 2 : 1);
      if (digits.empty() || digits.size() > 8) return std::nullopt;
      char32_t cp = 0;
      for (char c : digits) {
        int d = c >= '0' && c <= '9' ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
      tavlen::append_utf8(out, cp);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace tavlen::import
