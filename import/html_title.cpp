// The title of an HTML page, for EPUB chapters, saved web pages and snapshots.
#include "import/internal/html_title.h"

#include <gumbo.h>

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

// The title's character references resolved as a browser resolves them in a title: named
// ("&eacute;"), decimal and hexadecimal. The text is handed to the HTML reader with every "<"
// escaped, so that nothing in it reads as a tag.
std::string decode_references(const std::string& raw) {
  if (raw.find('&') == std::string::npos) return raw;
  std::string html = "<title>";
  for (char c : raw) {
    if (c == '<') html += "&lt;";
    else html += c;
  }
  html += "</title>";
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  if (!output) return raw;
  std::string text;
  bool found = false;
  const GumboNode* root = output->root;
  for (unsigned i = 0; !found && root && root->type == GUMBO_NODE_ELEMENT && i < root->v.element.children.length; ++i) {
    auto* head = static_cast<const GumboNode*>(root->v.element.children.data[i]);
    if (head->type != GUMBO_NODE_ELEMENT || head->v.element.tag != GUMBO_TAG_HEAD) continue;
    for (unsigned k = 0; !found && k < head->v.element.children.length; ++k) {
      auto* title = static_cast<const GumboNode*>(head->v.element.children.data[k]);
      if (title->type != GUMBO_NODE_ELEMENT || title->v.element.tag != GUMBO_TAG_TITLE) continue;
      found = true;
      for (unsigned t = 0; t < title->v.element.children.length; ++t) {
        auto* part = static_cast<const GumboNode*>(title->v.element.children.data[t]);
        if (part->type == GUMBO_NODE_TEXT || part->type == GUMBO_NODE_WHITESPACE) text += part->v.text.text;
      }
    }
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return found ? text : raw;
}

}  // namespace

std::optional<std::string> epub_extract_html_title(std::string_view html) {
  std::size_t open = find_ascii_nocase(html, "<title", 0);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t gt = html.find('>', open);
  if (gt == std::string_view::npos) return std::nullopt;
  std::size_t close = find_ascii_nocase(html, "</title>", gt + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string body = decode_references(tavlen::utf8_lossy(html.substr(gt + 1, close - gt - 1)));
  std::string_view title = tavlen::trim_white_space(body);
  if (title.empty()) return std::nullopt;
  return std::string(title);
}

}  // namespace tavlen::import
