// Contents headings of a section, language tags of a locale, and blank paragraphs: small rules
// that the Typst, EPUB and DOCX writers share so that they agree.
#include "document/contents_headings.h"

#include "common/text.h"
#include "document/plain_text.h"

namespace tavlen::document {

namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A missing level, or one that isn't an integer, such as the string "3", counts as 2. So do 1 and
// negative numbers, while 3 and everything above it become 3.
std::optional<uint8_t> heading_level_of(const TiptapNode& node) {
  if (node.type != NodeKind::Heading && node.type != NodeKind::Subheading) return std::nullopt;
  const Json* level = node.attrs.find("level");
  bool deep = level && ((level->is_number_unsigned() && level->get<uint64_t>() >= 3) ||
                        (level->is_number_integer() && level->get<int64_t>() >= 3));
  return static_cast<uint8_t>(deep ? 3 : 2);
}

std::vector<DocHeading> collect_headings(const TiptapDoc& doc) {
  std::vector<DocHeading> headings;
  for (size_t i = 0; i < doc.content.size(); ++i) {
    auto level = heading_level_of(doc.content[i]);
    if (!level) continue;
    std::string text;
    collect_text(doc.content[i], text);
    std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) continue;
    // The id comes from the block's index, not from a count of headings: a paragraph followed by
    // two headings gives "h-2" and "h-3". Blank headings are skipped without shifting the ids
    // after them.
    headings.push_back({std::string(trimmed), "h-" + std::to_string(i + 1), *level});
  }
  return headings;
}

std::optional<std::pair<std::string, std::optional<std::string>>> split_locale(
    std::string_view locale) {
  if (locale.size() == 4) {
    std::string lower;
    for (char c : locale) lower += ascii_lower(c);
    if (lower == "none") return std::nullopt;
  }
  size_t separator = locale.find_first_of("-_");
  // With no separator the position is npos, so the whole locale is taken as the language. An empty
  // locale then fails the length check below.
  std::string language(locale.substr(0, separator));
  if (language.size() < 2 || language.size() > 3) return std::nullopt;
  for (char& c : language) {
    if (!ascii_letter(c)) return std::nullopt;
    c = ascii_lower(c);
  }
  std::optional<std::string> region;
  // Only the part straight after the language is tried as a region, and one of another form is
  // dropped without rejecting the locale: "es-419" gives ("es", "419"), but "zh-Hant-TW" gives
  // "zh" alone because "HANT" is neither two letters nor three digits.
  if (separator != std::string_view::npos) {
    std::string_view rest = locale.substr(separator + 1);
    std::string candidate(rest.substr(0, rest.find_first_of("-_")));
    for (char& c : candidate) c = ascii_upper(c);
    bool letters = candidate.size() == 2 && ascii_letter(candidate[0]) && ascii_letter(candidate[1]);
    bool digits = candidate.size() == 3 && ascii_digit(candidate[0]) && ascii_digit(candidate[1]) &&
                  ascii_digit(candidate[2]);
    if (letters || digits) region = std::move(candidate);
  }
  return std::make_pair(std::move(language), std::move(region));
}

// Case and separator are already normalised by split_locale, so "PT_br" comes out as "pt-BR".
std::optional<std::string> lang_export_tag(std::string_view locale) {
  auto split = split_locale(locale);
  if (!split) return std::nullopt;
  if (!split->second) return split->first;
  return split->first + "-" + *split->second;
}

bool is_blank_paragraph(const TiptapNode& node) {
  // Text children count as content even when they hold only spaces. The node's own type is not
  // checked, so callers must pass a paragraph.
  for (const auto& child : node.content)
    if (child.type != NodeKind::HardBreak) return false;
  return true;
}

}  // namespace tavlen::document
