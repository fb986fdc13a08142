// The language of a book's language tag.
#include "compile/language_tag.h"
#include "common/text.h"

namespace tavlen::compile {

std::string two_letter_language(std::string_view tag) {
  tag = tavlen::trim_start_white_space(tag);
  if (tag.size() < 2) return "en";
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(tag[0]) || !letter(tag[1])) return "en";
  // Whatever follows the two letters is ignored, so "EN-gb" gives "en" and a three-letter "deu" is
  // cut to "de".
  return {tavlen::ascii_lower(tag[0]), tavlen::ascii_lower(tag[1])};
}

}  // namespace tavlen::compile
