// The language of a book's language tag as the writers' hyphenation and text settings take it.
#pragma once

#include <string>
#include <string_view>

namespace tavlen::compile {

// The two lower-case letters that open a language tag (white space before them skipped), or "en"
// when it does not start with two ASCII letters.
std::string two_letter_language(std::string_view tag);

}  // namespace tavlen::compile
