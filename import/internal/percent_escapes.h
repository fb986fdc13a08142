// Percent escapes of relative addresses and paths inside an archive, shared by the Markdown and
// EPUB readers and the HTML content converter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlen::import {

// Each "%" followed by two hex digits becomes that byte; when the result is not UTF-8 the text
// comes back unchanged.
std::string percent_decode_path(std::string_view text);

// "a/./b/../c" -> "a/c": empty and "." segments dropped, ".." removing the one before it. At the
// top a ".." removes nothing, or, when `strict`, makes the path none.
std::optional<std::string> normal_archive_path(std::string_view path, bool strict);

}  // namespace tavlen::import
