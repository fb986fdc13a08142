#include "citations/source_ids.h"

#include "document/unicode_chars.h"

namespace tavlen::citations {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_alphanumeric(char32_t c) { return tiptap::is_alphabetic(c) || tiptap::is_numeric(c); }

// The text up to its first comma, all of it when there is none.
std::string_view before_comma(std::string_view text) { return text.substr(0, text.find(',')); }

// The first white-space-separated word, empty when there is none.
std::string_view first_word(std::string_view text) {
  text = tiptap::trim_start_white_space(text);
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    if (tiptap::is_white_space(tiptap::next_char(text, i))) return text.substr(0, start);
  }
  return text;
}

}  // namespace

std::optional<std::int32_t> parse_year(std::string_view text) {
  // A digit is one byte in UTF-8, so four digit bytes in a row are four characters in a row.
  for (size_t i = 0; i + 4 <= text.size(); ++i) {
    if (!(is_ascii_digit(text[i]) && is_ascii_digit(text[i + 1]) && is_ascii_digit(text[i + 2]) &&
          is_ascii_digit(text[i + 3])))
      continue;
    std::int32_t value = (text[i] - '0') * 1000 + (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');
    if (value >= 1000 && value <= 2999) return value;
  }
  return std::nullopt;
}

std::string suggest_id(const CitationSource& source, std::size_t counter) {
  std::string lowered;
  std::string_view family =
      source.authors.empty() ? std::string_view() : tiptap::trim_white_space(before_comma(source.authors.front()));
  // A base taken from the author stays even when filtering empties it below.
  if (!family.empty()) {
    lowered = tiptap::to_lower(tiptap::to_u32(family));
  } else {
    std::string_view word = first_word(source.title);
    lowered = word.empty() ? "source" : tiptap::to_lower(tiptap::to_u32(word));
  }
  std::string base;
  for (size_t i = 0; i < lowered.size();) {
    size_t start = i;
    if (is_alphanumeric(tiptap::next_char(lowered, i))) base.append(lowered, start, i - start);
  }
  if (base.empty()) base = "source";
  auto year = parse_year(source.year);
  std::string id = base + (year ? std::to_string(*year) : "nd");
  if (counter > 0) id += "-" + std::to_string(counter);
  return id;
}

}  // namespace tavlen::citations
