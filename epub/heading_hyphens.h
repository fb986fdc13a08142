// Soft hyphens in the long words of headings: a word too wide for a reader's screen at the
// heading's size gets "&#173;" at its break points, so the reader can wrap it instead of letting
// it run off the page. The e-book's section files and the proof page both go through it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "style/project_style.h"

namespace tavlen::epub {

// The word length (in letters) above which a heading word of `size_pt` on `body_pt` body text is
// hyphenated: 18 / (max(size / body, 0.5) × 0.55), truncated, then kept within 8 and 30.
int heading_word_threshold(float size_pt, float body_pt);

// The HTML with the long words of its h1, h2 and h3 elements hyphenated by the patterns of the
// language's two-letter code; unchanged when the patterns do not cover the language. A heading's
// size is the point size of an inline "font-size:…pt", else its level's share of
// header_font_size. Entities and tags inside a heading pass unchanged and end the word.
std::string soften_long_heading_words(std::string_view html, std::string_view language,
                                      const style::ProjectStyleConfig& style);
// The same with the patterns of `patterns_dir` in place of the shipped ones.
std::string soften_long_heading_words(std::string_view html, std::string_view language,
                                      const style::ProjectStyleConfig& style,
                                      const std::filesystem::path& patterns_dir);

}  // namespace tavlen::epub
