// Percent escapes of relative addresses, shared by the Markdown and EPUB readers.
#include "import/internal/percent_escapes.h"

#include <vector>

#include "common/text.h"

namespace tavlen::import {

// The text is read once, so a decoded "%" is not decoded again: "%2541" gives "%41". A "%" without
// two hex digits after it stays as it is, and when the decoded bytes are not valid UTF-8 ("%E9"
// alone) the whole text comes back undecoded.
std::string percent_decode_path(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
      continue;
    }
    out += text[i];
  }
  return tavlen::is_valid_utf8(out) ? out : std::string(text);
}

// Resolves the parts by text alone: "a/./b//../c" gives "a/c". A ".." with no part left to drop
// gives none when strict and is skipped otherwise; a leading slash is lost.
std::optional<std::string> normal_archive_path(std::string_view path, bool strict) {
  std::vector<std::string_view> parts;
  while (true) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      else if (strict) return std::nullopt;
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  std::string out;
  for (auto part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

}  // namespace tavlen::import
