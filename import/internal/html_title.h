// The title of an HTML page, shared by the EPUB reader (a chapter's title) and the saved and
// fetched web pages (a page's name).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::import {

// The trimmed text of an HTML text's first "title" element (tag case ignored, character
// references resolved, named and numeric); none without a complete, non-empty one.
std::optional<std::string> epub_extract_html_title(std::string_view html);

}  // namespace tavlen::import
