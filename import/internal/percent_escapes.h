// Percent escapes of relative addresses, shared by the Markdown and EPUB readers.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::import {

// Each "%" followed by two hex digits becomes that byte; when the result is not UTF-8 the text
// comes back unchanged.
std::string percent_decode_path(std::string_view text);

}  // namespace tavlen::import
