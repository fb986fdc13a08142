#include "epub/heading_hyphens.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "common/text.h"
#include "compile/language_tag.h"
#include "epub/kindle_hyphenation.h"

namespace tavlen::epub {

namespace {

bool tag_end_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>'; }

// The heading's size in points: an inline "font-size:…pt" of its opening tag, else the level's
// share of the heading size.
float heading_size(std::string_view open_tag, int level, const style::ProjectStyleConfig& style) {
  if (auto at = open_tag.find("font-size:"); at != std::string_view::npos) {
    const auto from = at + 10;
    if (auto pt = open_tag.find("pt", from); pt != std::string_view::npos) {
      const std::string_view number = tavlen::trim_white_space(open_tag.substr(from, pt - from));
      float value = 0;
      auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (ec == std::errc() && end == number.data() + number.size() && !number.empty()) return value;
    }
  }
  const float scale = level == 1   ? 1.0f
                      : level == 2 ? style.heading_scale.h2_scale
                                   : style.heading_scale.h3_scale;
  return scale * style.header_font_size;
}

// Letters of a word: ASCII letters and alphabetic characters from U+00AA on.
bool word_letter(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c >= 0xAA && u_isalpha(c);
}

struct Words {
  std::string_view code;
  const std::filesystem::path& patterns_dir;
  int threshold;
  std::string word;
  std::size_t letters = 0;

  void flush(std::string& out) {
    if (letters > static_cast<std::size_t>(threshold)) {
      out += soft_hyphenate_word(word, code, patterns_dir);
    } else {
      out += word;
    }
    word.clear();
    letters = 0;
  }
};

// The heading's content with its long words hyphenated.
void soften_content(std::string_view content, Words& words, std::string& out) {
  std::size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '&' || c == '<') {
      words.flush(out);
      const auto end = content.find(c == '&' ? ';' : '>', i);
      const std::size_t stop = end == std::string_view::npos ? content.size() : end + 1;
      out.append(content.substr(i, stop - i));
      i = stop;
      continue;
    }
    auto at = static_cast<std::int32_t>(i);
    UChar32 cp = 0;
    U8_NEXT(content.data(), at, static_cast<std::int32_t>(content.size()), cp);
    const auto next = static_cast<std::size_t>(at);
    if (cp >= 0 && word_letter(cp)) {
      words.word.append(content.substr(i, next - i));
      ++words.letters;
    } else {
      words.flush(out);
      out.append(content.substr(i, next - i));
    }
    i = next;
  }
  words.flush(out);
}

}  // namespace

int heading_word_threshold(float size_pt, float body_pt) {
  const float ratio = std::max(size_pt / body_pt, 0.5f);
  const auto threshold = static_cast<int>(18.0f / (ratio * 0.55f));
  if (threshold < 9) return 8;
  return std::min(threshold, 30);
}

std::string soften_long_heading_words(std::string_view html, std::string_view language,
                                      const style::ProjectStyleConfig& style) {
  return soften_long_heading_words(html, language, style, hyphenation_dir());
}

std::string soften_long_heading_words(std::string_view html, std::string_view language,
                                      const style::ProjectStyleConfig& style,
                                      const std::filesystem::path& patterns_dir) {
  const std::string code = compile::two_letter_language(language);
  if (!has_hyphenation_patterns(code, patterns_dir)) return std::string(html);
  const float body = style.body_size_pt > 0 ? style.body_size_pt : 11.0f;

  std::string out;
  out.reserve(html.size() + html.size() / 16);
  std::size_t pos = 0;
  while (true) {
    const auto match = html.find("<h", pos);
    if (match == std::string_view::npos) break;
    const bool opens = match + 3 < html.size() && html[match + 2] >= '1' && html[match + 2] <= '3' &&
                       tag_end_char(html[match + 3]);
    if (!opens) {
      out.append(html.substr(pos, match + 2 - pos));
      pos = match + 2;
      continue;
    }
    const int level = html[match + 2] - '0';
    const auto tag_end = html.find('>', match);
    const std::string closing = "</h" + std::to_string(level) + ">";
    const auto close = tag_end == std::string_view::npos ? tag_end : html.find(closing, tag_end + 1);
    if (close == std::string_view::npos) break;
    out.append(html.substr(pos, tag_end + 1 - pos));
    const float size = heading_size(html.substr(match, tag_end + 1 - match), level, style);
    Words words{code, patterns_dir, heading_word_threshold(size, body), {}, 0};
    soften_content(html.substr(tag_end + 1, close - tag_end - 1), words, out);
    out += closing;
    pos = close + closing.size();
  }
  out.append(html.substr(pos));
  return out;
}

}  // namespace tavlen::epub
