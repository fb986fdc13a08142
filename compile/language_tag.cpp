// The language of a book's language tag.
#include "compile/language_tag.h"

namespace tavlen::compile {

std::string two_letter_language(std::string_view tag) {
  auto begin = tag.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos || tag.size() < begin + 2) return "en";
  char a = tag[begin], b = tag[begin + 1];
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(a) || !letter(b)) return "en";
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  return {lower(a), lower(b)};
}

}  // namespace tavlen::compile
