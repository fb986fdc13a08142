// The title of an HTML page, for EPUB chapters and saved web pages.
#include "import/internal/html_title.h"

#include "common/text.h"

namespace tavlen::import {

namespace {

std::size_t find_ascii_nocase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size() && match; ++k) {
      char c = text[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == needle[k];
    }
    if (match) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> epub_extract_html_title(std::string_view html) {
  std::size_t open = find_ascii_nocase(html, "<title", 0);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t gt = html.find('>', open);
  if (gt == std::string_view::npos) return std::nullopt;
  std::size_t close = find_ascii_nocase(html, "</title>", gt + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string body = tavlen::utf8_lossy(html.substr(gt + 1, close - gt - 1));
  std::string_view title = tavlen::trim_white_space(body);
  if (title.empty()) return std::nullopt;
  return std::string(title);
}

}  // namespace tavlen::import
