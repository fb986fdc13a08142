// Contents headings of a section, language tags of a locale, and blank paragraphs: small rules
// that the Typst, EPUB and DOCX writers share so that they agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/tiptap.h"

namespace tavlen::document {

struct DocHeading {
  std::string text;  // the heading's collected text, trimmed
  std::string id;    // "h-" and the 1-based position among the top-level blocks
  uint8_t level = 2;  // 2 or 3
};
// Contents level of a top-level block: 2 or 3 for a "heading" or "subheading", else none.
std::optional<uint8_t> heading_level_of(const TiptapNode& node);
std::vector<DocHeading> collect_headings(const TiptapDoc& doc);
// A locale such as "en-US" or "pt_BR" as (language, region); none for "none" or no language.
std::optional<std::pair<std::string, std::optional<std::string>>> split_locale(
    std::string_view locale);
// "{language}-{region}", or the language alone; none for no language.
std::optional<std::string> lang_export_tag(std::string_view locale);
// True when the node has no children or only hard breaks.
bool is_blank_paragraph(const TiptapNode& node);

}  // namespace tavlen::document
