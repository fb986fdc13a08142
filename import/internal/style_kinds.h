// The block kinds that paragraph style names pair with, shared by the DOCX and Scrivener readers.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::import {

// A style id or name as styles are paired and compared: its ASCII letters and digits, lower case.
std::string style_key(std::string_view style);

// The block type a Word style id or name pairs with ("h1", "h2" for headings; "subheading",
// "verseBlock", "blockquote", "insetBlock", "attributionBlock", "conversation", "writtenNote";
// else "paragraph"), judged on its ASCII letters and digits in lower case.
std::string_view docx_style_to_node(std::string_view style);

// The same pairing for the paragraph style names of Scrivener projects, judged on the trimmed,
// lower-cased name. Some names pair differently on purpose ("part title" is "h2" here).
std::string_view style_name_to_node_type(std::string_view name);

}  // namespace tavlen::import
