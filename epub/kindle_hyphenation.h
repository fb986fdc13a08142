// Soft hyphens for Kindle readers, which do not hyphenate by themselves: long words of an XHTML
// page's text get "&#173;" at the break points of the language's hyphenation patterns.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavlen::epub {

// The folder of the hyphenation patterns shipped with the application: "assets/hyphen" beside the
// executable, else "../share/tavlen/hyphen" from it.
std::filesystem::path hyphenation_dir();

// The XHTML with "&#173;" at each break point of every word of 8 or more letters in its text
// (the language's patterns, US English's for an empty language; a language without patterns
// changes nothing). Tags, entities and the text of head, style and script stay as they are.
std::string apply_kindle_hyphenation(std::string_view xhtml, std::string_view language);
std::string apply_kindle_hyphenation(std::string_view xhtml, std::string_view language,
                                     const std::filesystem::path& patterns_dir);

// Whether the patterns in `patterns_dir` cover the language.
bool has_hyphenation_patterns(std::string_view language, const std::filesystem::path& patterns_dir);
// The word (letters only, UTF-8) with "&#173;" at each break point of the language's patterns;
// the word unchanged when the language has none.
std::string soft_hyphenate_word(std::string_view word, std::string_view language,
                                const std::filesystem::path& patterns_dir);

}  // namespace tavlen::epub
